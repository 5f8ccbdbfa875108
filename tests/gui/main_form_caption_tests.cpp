// Every caption of both windows fits its control in the fonts the program finds: labels,
// button, check box and radio button texts, group box titles, status panels, message box
// titles. Run once with the machine's fonts and once with DejaVu Sans as the only installed
// face (FONTCONFIG_FILE), where the program brings Wine's Tahoma itself.
#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "gui/discover_form.h"
#include "gui/main_form_fixture.h"
#include "gui/message_boxes.h"
#include "gui/window_font.h"
#include "support/simulated_unit.h"

namespace vel::test {
namespace {

// The two runs of the suite (installed fonts, bare fonts) may run at once: each has its units.
QString TerminalAddress()
{
    return qEnvironmentVariableIsSet("VEL_BARE_FONTS") ? QStringLiteral("127.0.73.62")
                                                       : QStringLiteral("127.0.73.60");
}
QString CentralAddress()
{
    return qEnvironmentVariableIsSet("VEL_BARE_FONTS") ? QStringLiteral("127.0.73.63")
                                                       : QStringLiteral("127.0.73.61");
}

// A title bar's icon and close box, as Windows 10 draws them.
constexpr int kTitleBarButtons = 80;

// A caption that does not fit: "Name: text (needs N px, has M)".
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

// The captions of every control of a window that the operator can see.
QStringList ClippedCaptions(const QWidget* window)
{
    QStringList clipped;
    for (const QWidget* control : window->findChildren<QWidget*>()) {
        if (!control->isVisibleTo(window))
            continue;
        if (const auto* label = qobject_cast<const QLabel*>(control))
            CheckLabel(label, clipped);
        else if (const auto* button = qobject_cast<const QAbstractButton*>(control))
            CheckButton(button, clipped);
        else if (const auto* box = qobject_cast<const QGroupBox*>(control))
            CheckGroupBoxTitle(box, clipped);
    }
    return clipped;
}

} // namespace

class MainFormCaptionTests : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QApplication::setApplicationName(QStringLiteral("Конфигуратор ВЕЛ-500 IP"));
        QVERIFY(m_workDir.isValid() && QDir::setCurrent(m_workDir.path()));
        m_terminal = std::make_unique<SimulatedUnit>(
            SimulatedUnit::Options{.address = TerminalAddress().toStdString()});
        m_central = std::make_unique<SimulatedUnit>(
            SimulatedUnit::Options{.address = CentralAddress().toStdString(), .kind = "central"});
        QVERIFY(m_terminal->Ready() && m_central->Ready());
    }

    // The program shows its captions in Tahoma, installed or brought along.
    void windowsUseTahoma()
    {
        if (qEnvironmentVariableIsSet("VEL_BARE_FONTS")) {
            // Only DejaVu Sans is installed; Tahoma comes with the program.
            const QStringList families = QFontDatabase::families();
            const QString listed = families.join(QStringLiteral(", "));
            QVERIFY2(families.contains(QStringLiteral("DejaVu Sans")), qPrintable(listed));
            for (const char* absent :
                 {"DejaVu Sans Condensed", "Liberation Sans", "Liberation Sans Narrow"})
                QVERIFY2(!families.contains(QString::fromLatin1(absent)), qPrintable(listed));
        }
        MainFormFixture window;
        QCOMPARE(QFontInfo(window.form->font()).family(), QStringLiteral("Tahoma"));
        QCOMPARE(QFontInfo(window.form->font()).pixelSize(), 11);
    }

    void everyCaptionFits_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<bool>("extended");
        QTest::newRow("disconnected") << QString() << false;
        QTest::newRow("terminal unit, extended options") << TerminalAddress() << true;
        QTest::newRow("central unit") << CentralAddress() << false;
    }

    void everyCaptionFits()
    {
        QFETCH(QString, unit);
        QFETCH(bool, extended);
        MainFormFixture window;
        window.form->show();
        if (!unit.isEmpty())
            QVERIFY(window.Connect(unit));
        window.Find<QCheckBox>("AdditSetCheckBox")->setChecked(extended);
        const QStringList clipped = ClippedCaptions(window.form.get());
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("\n"))));
    }

    void discoveryWindowCaptionsFit()
    {
        MainFormFixture window;
        vel::gui::TDiscoverForm discover(*window.form);
        discover.show();
        const QStringList clipped = ClippedCaptions(&discover);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("\n"))));
    }

    // The check itself: in DejaVu Sans, which a bare system has, the fixed layout clips.
    void dejaVuSansClipsTheLayout()
    {
        MainFormFixture window;
        QFont dejaVu(QStringLiteral("DejaVu Sans"));
        dejaVu.setPixelSize(11);
        window.form->setFont(dejaVu);
        QCOMPARE(QFontInfo(window.form->font()).family(), QStringLiteral("DejaVu Sans"));
        window.form->show();
        const QStringList clipped = ClippedCaptions(window.form.get());
        for (const char* name : {"IpAddressDhcpRadio", "AdditSetCheckBox", "VolumeLabel"}) {
            QVERIFY2(clipped.filter(QString::fromLatin1(name) + QLatin1Char(':')).size() == 1,
                     qPrintable(clipped.join(QStringLiteral("\n"))));
        }
    }

    // The frame of the address group ends at the static addressing choice rather than
    // running through its caption.
    void addressFrameLeavesTheRadioCaptionClear()
    {
        MainFormFixture window;
        QVERIFY(window.Connect(TerminalAddress()));
        auto* radio = window.Find<QRadioButton>("IpAddressStaticRadio");
        QStyleOptionButton option;
        option.initFrom(radio);
        option.text = radio->text();
        const QRect caption =
            radio->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, radio);
        // The caption as the radio button paints it on the window's background alone.
        QImage alone(radio->size(), QImage::Format_RGB32);
        alone.fill(window.form->palette().color(QPalette::Window));
        QPainter painter(&alone);
        painter.drawPixmap(0, 0, radio->grab());
        painter.end();
        const QImage inWindow = window.form->grab().toImage();
        const QPoint origin = radio->mapTo(window.form.get(), QPoint(0, 0));
        int differing = 0;
        for (int y = caption.top(); y <= caption.bottom(); ++y) {
            for (int x = caption.left(); x <= caption.right(); ++x)
                differing += alone.pixel(x, y) != inWindow.pixel(origin + QPoint(x, y));
        }
        QCOMPARE(differing, 0);
    }

    // Message boxes are wide enough for their title beside the title bar's icon and close
    // box, however short their text.
    void messageBoxTitleFits()
    {
        MainFormFixture window;
        window.form->show();
        const QFontMetrics titleFont(QFontDatabase::systemFont(QFontDatabase::TitleFont));
        const int needed =
            titleFont.horizontalAdvance(QApplication::applicationName()) + kTitleBarButtons;
        for (const QMessageBox::Icon icon : {QMessageBox::Information, QMessageBox::Critical}) {
            const std::unique_ptr<QMessageBox> box =
                MakeMessageBox(window.form.get(), icon, QStringLiteral("Нет"));
            box->show();
            QVERIFY2(box->width() >= needed, qPrintable(QString::number(box->width())));
            const QStringList clipped = ClippedCaptions(box.get());
            QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("\n"))));
        }
    }

private:
    QTemporaryDir m_workDir;
    std::unique_ptr<SimulatedUnit> m_terminal;
    std::unique_ptr<SimulatedUnit> m_central;
};

} // namespace vel::test

QTEST_MAIN(vel::test::MainFormCaptionTests)
#include "main_form_caption_tests.moc"
