// Every caption of both windows fits its control on the platform the suite runs on, and the
// windows grow with the screen's scale as a whole. Runs offscreen on Linux, and under Wine
// on the Windows platform at 96, 120 and 144 DPI (scripts/wine-caption-dpi.sh), where the
// captions are measured in the font engine the program gets there.
#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

#include "gui/discover_form.h"
#include "gui/main_form_fixture.h"

namespace vel::test {
namespace {

// The windows' client areas as designed, at 96 DPI.
constexpr QSize kMainClient(392, 368);
constexpr QSize kDiscoveryClient(609, 238);
// Rounding of the scaled size, as the platform makes it.
constexpr int kScaleSlack = 2;

QString Clipped(const QWidget* control, const QString& text, int needed, int available)
{
    return QStringLiteral("%1: \"%2\" needs %3 px, has %4")
        .arg(control->objectName(), text)
        .arg(needed)
        .arg(available);
}

// Where the text's ink ends: blanks at its end may be cut without a visible loss.
int TextWidth(const QWidget* control, const QString& text)
{
    QString shown = text;
    while (!shown.isEmpty() && shown.back().isSpace())
        shown.chop(1);
    if (shown.isEmpty())
        return 0;
    const QFontMetrics metrics = control->fontMetrics();
    return metrics.horizontalAdvance(shown) - metrics.rightBearing(shown.back());
}

void CheckLabel(const QLabel* label, QStringList& clipped)
{
    const int available =
        label->contentsRect().width() - 2 * label->margin() - std::max(label->indent(), 0);
    const int needed = TextWidth(label, label->text());
    if (needed > available)
        clipped << Clipped(label, label->text(), needed, available);
}

// The room the style gives a button's text, as it lays the button out for painting.
void CheckButton(const QAbstractButton* button, QStringList& clipped)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    QStyle::SubElement contents = QStyle::SE_PushButtonContents;
    if (qobject_cast<const QCheckBox*>(button) != nullptr)
        contents = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<const QRadioButton*>(button) != nullptr)
        contents = QStyle::SE_RadioButtonContents;
    else if (const auto* push = qobject_cast<const QPushButton*>(button); push->autoDefault())
        option.features |= QStyleOptionButton::AutoDefaultButton;
    const int available = button->style()->subElementRect(contents, &option, button).width();
    const int needed = TextWidth(button, button->text());
    if (needed > available)
        clipped << Clipped(button, button->text(), needed, available);
}

void CheckGroupBoxTitle(const QGroupBox* box, QStringList& clipped)
{
    if (box->title().isEmpty())
        return;
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    option.textAlignment = box->alignment();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    const QRect label =
        box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
    const int available = box->width() - label.left();
    const int needed = TextWidth(box, box->title());
    if (needed > available || label.width() < needed)
        clipped << Clipped(box, box->title(), needed, std::min(available, label.width()));
}

// The captions of every control of a window, shown or hidden: the unit boxes take turns.
QStringList ClippedCaptions(const QWidget* window)
{
    QStringList clipped;
    for (QWidget* control : window->findChildren<QWidget*>()) {
        control->ensurePolished();
        if (const auto* label = qobject_cast<const QLabel*>(control))
            CheckLabel(label, clipped);
        else if (const auto* button = qobject_cast<const QAbstractButton*>(control))
            CheckButton(button, clipped);
        else if (const auto* box = qobject_cast<const QGroupBox*>(control))
            CheckGroupBoxTitle(box, clipped);
    }
    return clipped;
}

// The client area in the screen's own pixels: as Windows has it, elsewhere as Qt scales it.
QSize DeviceClientSize(QWidget* window)
{
#ifdef Q_OS_WIN
    if (QGuiApplication::platformName() == QStringLiteral("windows")) {
        RECT client{};
        if (GetClientRect(reinterpret_cast<HWND>(window->winId()), &client) == 0)
            return {};
        return {int(client.right - client.left), int(client.bottom - client.top)};
    }
#endif
    return window->windowHandle()->size() * window->devicePixelRatio();
}

bool ScaledWithin(QSize actual, QSize designed, qreal ratio)
{
    return std::abs(actual.width() - designed.width() * ratio) <= kScaleSlack &&
           std::abs(actual.height() - designed.height() * ratio) <= kScaleSlack;
}

QString SizeText(QSize size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

} // namespace

class CaptionFitTests : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Away from the drive of Wine's fonts, as an installed copy starts.
        QVERIFY(m_workDir.isValid() && QDir::setCurrent(m_workDir.path()));
        MainFormFixture window;
        window.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.form.get()));
        // For the log; the script reads the scale from it.
        const QFont font = window.form->font();
        qInfo("caption_fit: platform %s, device pixel ratio %g, font %s %d px",
              qPrintable(QGuiApplication::platformName()), window.form->devicePixelRatioF(),
              qPrintable(QFontInfo(font).family()), QFontInfo(font).pixelSize());
    }

    // The face and size the fixed layout is measured for, installed or brought along.
    void windowsUseTahoma()
    {
        MainFormFixture window;
        QCOMPARE(QFontInfo(window.form->font()).family(), QStringLiteral("Tahoma"));
        QCOMPARE(QFontInfo(window.form->font()).pixelSize(), 11);
        vel::gui::TDiscoverForm discover(*window.form);
        QCOMPARE(QFontInfo(discover.font()).family(), QStringLiteral("Tahoma"));
    }

    void mainWindowCaptionsFit()
    {
        MainFormFixture window;
        window.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.form.get()));
        const QStringList clipped = ClippedCaptions(window.form.get());
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("\n"))));
    }

    // Both unit boxes as the operator sees them, and the extended options.
    void unitBoxCaptionsFit_data()
    {
        QTest::addColumn<QString>("box");
        QTest::newRow("terminal") << QStringLiteral("VELSettingsGBox");
        QTest::newRow("central") << QStringLiteral("VELGLSettingsGBox");
    }

    void unitBoxCaptionsFit()
    {
        QFETCH(QString, box);
        MainFormFixture window;
        window.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.form.get()));
        for (QGroupBox* unitBox : {window.Find<QGroupBox>("VELSettingsGBox"),
                                   window.Find<QGroupBox>("VELGLSettingsGBox")})
            unitBox->setVisible(unitBox->objectName() == box);
        window.Find<QGroupBox>("OtherParamsGBox")->show();
        const auto* shown = window.form->findChild<QGroupBox*>(box);
        QVERIFY(shown->isVisible());
        QStringList clipped = ClippedCaptions(shown);
        CheckGroupBoxTitle(shown, clipped);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("\n"))));
    }

    void discoveryWindowCaptionsFit()
    {
        MainFormFixture window;
        vel::gui::TDiscoverForm discover(*window.form);
        discover.show();
        QVERIFY(QTest::qWaitForWindowExposed(&discover));
        const QStringList clipped = ClippedCaptions(&discover);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("\n"))));
    }

    // The check itself: two pixels more of the same face overrun the fixed layout.
    void largerFontClips()
    {
        MainFormFixture window;
        QFont larger = window.form->font();
        larger.setPixelSize(larger.pixelSize() + 2);
        window.form->setFont(larger);
        window.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.form.get()));
        const QStringList clipped = ClippedCaptions(window.form.get());
        const QString listed = clipped.join(QStringLiteral("\n"));
        for (const char* name : {"IpAddressDhcpRadio", "AdditSetCheckBox", "StreamSettingsGLLabel"})
            QVERIFY2(clipped.filter(QString::fromLatin1(name) + QLatin1Char(':')).size() == 1,
                     qPrintable(listed));
    }

    // The layout is kept in logical pixels; the screen's scale enlarges the window as a whole.
    void windowsScaleWithTheScreen()
    {
        MainFormFixture window;
        window.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.form.get()));
        QCOMPARE(window.form->size(), kMainClient);
        const qreal ratio = window.form->devicePixelRatioF();
        const QSize mainDevice = DeviceClientSize(window.form.get());
        QVERIFY2(
            ScaledWithin(mainDevice, kMainClient, ratio),
            qPrintable(SizeText(mainDevice) + QStringLiteral(" at ") + QString::number(ratio)));

        vel::gui::TDiscoverForm discover(*window.form);
        discover.show();
        QVERIFY(QTest::qWaitForWindowExposed(&discover));
        QCOMPARE(discover.size(), kDiscoveryClient);
        const QSize discoverDevice = DeviceClientSize(&discover);
        QVERIFY2(ScaledWithin(discoverDevice, kDiscoveryClient, discover.devicePixelRatioF()),
                 qPrintable(SizeText(discoverDevice) + QStringLiteral(" at ") +
                            QString::number(discover.devicePixelRatioF())));
    }

private:
    QTemporaryDir m_workDir;
};

} // namespace vel::test

QTEST_MAIN(vel::test::CaptionFitTests)
#include "caption_fit_tests.moc"
