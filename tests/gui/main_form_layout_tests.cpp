// The main window without any unit: layout, the disconnected look, the address field's rule.
#include <QAbstractSpinBox>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include "gui/main_form_fixture.h"
#include "gui/window_placement.h"

namespace vel::test {
namespace {

// One row of the table below: the object name by which the control is found, and its place.
struct Place {
    const char* name;
    QRect rect; // left, top, width, height within the parent's client area
};

// Every control where the layout puts it; a group box's client area starts 2 pixels in from
// its left edge and 16 pixels below its top edge, under the caption.
const Place kPlaces[] = {
    {"IPAddressLabel", {8, 14, 70, 13}},
    {"IPAddressEdit", {96, 10, 120, 21}},
    {"ConDisconButton", {224, 6, 88, 25}},
    {"DiscoverButton", {311, 6, 77, 25}},
    {"VELSettingsGBox", {8, 40, 376, 270}},
    {"VELGLSettingsGBox", {8, 40, 376, 271}},
    {"ApplyButton", {224, 312, 156, 25}},
    {"ResetButton", {8, 312, 156, 25}},
    {"SonicIPCheckBox", {232, 0, 132, 19}},
    {"IpAddressDhcpRadio", {16, 8, 185, 19}},
    {"IpAddressStaticRadio", {16, 32, 211, 19}},
    {"IpAddressGBox", {8, 36, 352, 99}},
    {"AdditSetCheckBox", {232, 16, 122, 19}},
    {"StreamParamsGBox", {8, 136, 352, 110}},
    {"OtherParamsGBox", {8, 248, 352, 104}},
    {"NewIPAddressLabel", {8, 8, 48, 13}},
    {"NewIPAddressEdit", {80, 4, 161, 21}},
    {"NewMaskLabel", {8, 32, 35, 13}},
    {"NewMaskEdit", {80, 28, 161, 21}},
    {"NewGWLabel", {8, 56, 34, 13}},
    {"NewGWEdit", {80, 52, 161, 21}},
    {"VolumeLabel", {8, 10, 57, 13}},
    {"VolumeEdit", {80, 6, 161, 21}},
    {"VolumeOverEdit", {81, 6, 161, 21}},
    {"StreamTypeLabel", {8, 38, 61, 13}},
    {"StreamTypeEdit", {81, 34, 160, 21}},
    {"StreamAddressLabel", {8, 66, 35, 13}},
    {"StreamIPAddrEdit", {80, 62, 161, 21}},
    {"DHCPNameLabel", {8, 10, 26, 13}},
    {"DHCPNameEdit", {80, 8, 161, 21}},
    {"SNMPLocLabel", {8, 38, 35, 13}},
    {"SNMPLocEdit", {81, 34, 161, 21}},
    {"NewDNSLabel", {9, 64, 62, 13}},
    {"NewDNSEdit", {81, 60, 161, 21}},
    {"IpAddressGLGBox", {8, 0, 352, 100}},
    {"NewIPAddressGLLabel", {8, 8, 48, 13}},
    {"NewIPAddressGLEdit", {80, 4, 161, 21}},
    {"NewMaskGLLabel", {8, 32, 35, 13}},
    {"NewMaskGLEdit", {80, 28, 161, 21}},
    {"NewGWGLLabel", {8, 56, 34, 13}},
    {"NewGWGLEdit", {80, 52, 161, 21}},
    {"StreamSettingsGLLabel", {16, 120, 105, 13}},
    {"StreamBitrateGLLabel", {16, 148, 40, 13}},
    {"StreamBitrateGLEdit", {89, 144, 160, 21}},
    {"StreamTypeGLLabel", {16, 172, 22, 13}},
    {"StreamConnTypeGLEdit", {89, 168, 160, 21}},
    {"StreamAddressGLLabel", {16, 196, 35, 13}},
    {"StreamIPAddrGLEdit", {89, 192, 160, 21}},
};

// The text is held as UTF-8 bytes and has to go through QString::fromUtf8 before it is compared.
struct Caption {
    const char* name;
    const char* text;
};

// Blanks at the start or end of a text are part of what is expected. Group box titles are checked
// one by one in the test, because CaptionOf reads labels and buttons only.
const Caption kCaptions[] = {
    {"IPAddressLabel", "IP-адрес ВЕЛ:"},
    {"ConDisconButton", "Подключиться"},
    {"DiscoverButton", "Поиск блока"},
    {"ApplyButton", "Применить"},
    {"ResetButton", "Сбросить"},
    {"SonicIPCheckBox", "Произносить IP-адрес"},
    {"IpAddressDhcpRadio", " Получать адрес автоматически"},
    {"IpAddressStaticRadio", " Использовать следующий IP-адрес: "},
    {"AdditSetCheckBox", "Расширенные опции"},
    {"NewIPAddressLabel", "IP-адрес:"},
    {"NewMaskLabel", "Маска:"},
    {"NewGWLabel", "Шлюз:"},
    {"VolumeLabel", "Громкость:"},
    {"StreamTypeLabel", "Тип потока:"},
    {"StreamAddressLabel", "Адрес:"},
    {"DHCPNameLabel", "Имя :"},
    {"SNMPLocLabel", "Место:"},
    {"NewDNSLabel", "DNS сервер:"},
    {"NewIPAddressGLLabel", "IP-адрес:"},
    {"NewMaskGLLabel", "Маска:"},
    {"NewGWGLLabel", "Шлюз:"},
    {"StreamSettingsGLLabel", "Параметры вещания"},
    {"StreamBitrateGLLabel", "Полоса:"},
    {"StreamTypeGLLabel", "Тип:"},
    {"StreamAddressGLLabel", "Адрес:"},
};

// Labels and buttons share no base class with a text, so both casts are tried; QAbstractButton
// covers push buttons, check boxes and radio buttons. Any other widget, and a null pointer too,
// gives a null string, which then fails against a caption that is not empty.
QString CaptionOf(const QWidget* widget)
{
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    return {};
}

// Collects the entries in list order, so that one comparison checks the wording, the number and
// the order together. An empty list gives an empty result.
QStringList Items(const QComboBox* list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->itemText(i);
    return items;
}

} // namespace

// Each test builds a fresh MainFormFixture, so no state passes from one to the next. Tests that
// ask for real visibility, an active window or final geometry show the form first; the others work
// on the hidden form, where isHidden() is the usable question and isVisible() would be false for
// each child.
class MainFormLayoutTests : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The directory is a member, so it outlives the test functions that run inside it.
    void initTestCase() { QVERIFY(m_workDir.isValid() && QDir::setCurrent(m_workDir.path())); }

    void windowFrame()
    {
        MainFormFixture window;
        vel::gui::TMainForm& form = *window.form;
        QCOMPARE(form.windowTitle(), QStringLiteral("ВЕЛ 500 IP"));
        QCOMPARE(form.size(), QSize(392, 368));
        // Equal limits mean that the window cannot be resized, which the fixed pixel positions in
        // kPlaces rely on.
        QCOMPARE(form.minimumSize(), form.maximumSize());
        // At its designed place where the screen holds it whole, else moved onto the screen.
        QCOMPARE(form.pos(), vel::gui::PlaceOnScreen(QPoint(409, 116),
                                                     form.size().grownBy(vel::gui::kFrameAllowance),
                                                     form.screen()->availableGeometry()));
        // The close button must be there and the other two absent, so the flags are tested one by
        // one; the whole set also holds window type bits that do not matter here.
        const Qt::WindowFlags flags = form.windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        // A size in pixels, not points, keeps the text in step with the pixel layout whatever the
        // screen's DPI. The font itself may be substituted on a system without Tahoma, so the
        // requested family is compared.
        QCOMPARE(form.font().pixelSize(), 11);
        QCOMPARE(form.font().families().value(0), QStringLiteral("Tahoma"));
        form.show();
        // The status bar gets its final geometry from the window's layout, so it is measured only
        // after the window is on the screen.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto* statusBar = window.Find<QStatusBar>("MainStatusBar");
        // The bar fills the lowest 23 of the 368 pixels: its top is at 345 and it spans the full
        // width of 392.
        QCOMPARE(statusBar->geometry(), QRect(0, 368 - 23, 392, 23));
        QCOMPARE(window.Find<QLabel>("StatusPanel0")->width(), 80);
        QCOMPARE(window.Find<QLabel>("StatusPanel1")->width(), 210);
    }

    // Checks the tables row by row. The window need not be shown, since geometry() of a child is
    // relative to its parent and is set when the form is built.
    void controlsArePlacedAsLaidOut()
    {
        MainFormFixture window;
        for (const Place& place : kPlaces) {
            auto* control = window.Find<QWidget>(place.name);
            // Stops at a name that is not found, before the pointer is used below, and reports
            // that name.
            QVERIFY2(control != nullptr, place.name);
            QRect expected = place.rect;
            // The table counts from the client area, while Qt counts from the outer corner of the
            // group box. A control listed at 8, 8 inside a group box is therefore expected at 10,
            // 24; one whose parent is not a group box keeps its numbers.
            if (qobject_cast<QGroupBox*>(control->parentWidget()) != nullptr)
                expected.translate(2, 16);
            // QVERIFY2 is used for its message: the failure names the control, which a plain
            // comparison of two rectangles inside a loop would not.
            QVERIFY2(control->geometry() == expected, place.name);
        }
        for (const Caption& caption : kCaptions)
            QCOMPARE(CaptionOf(window.Find<QWidget>(caption.name)),
                     QString::fromUtf8(caption.text));
        QCOMPARE(window.Find<QGroupBox>("VELSettingsGBox")->title(),
                 QStringLiteral(" Настройки ВЕЛ "));
        QCOMPARE(window.Find<QGroupBox>("VELGLSettingsGBox")->title(),
                 QStringLiteral(" Настройки ВЕЛ "));
        QCOMPARE(window.Find<QGroupBox>("StreamParamsGBox")->title(),
                 QStringLiteral("Параметры приема"));
        QCOMPARE(window.Find<QGroupBox>("OtherParamsGBox")->title(),
                 QStringLiteral("Расширенные параметры"));
        // The order counts as much as the words, because entries are also chosen by index: index 1
        // is the multicast entry here, while in the list of the other settings box it is index 2.
        QCOMPARE(Items(window.Find<QComboBox>("StreamTypeEdit")),
                 (QStringList{QStringLiteral("Одноадресный"), QStringLiteral("Многоадресный"),
                              QStringLiteral("Запрос"), QStringLiteral("HTTP")}));
        QCOMPARE(Items(window.Find<QComboBox>("StreamConnTypeGLEdit")),
                 (QStringList{QStringLiteral("Запрос"), QStringLiteral("Одноадресный+Запрос"),
                              QStringLiteral("Многоадресный+Запрос")}));
        QCOMPARE(Items(window.Find<QComboBox>("StreamBitrateGLEdit")),
                 (QStringList{QStringLiteral("64 кбит/с"), QStringLiteral("96 кбит/с"),
                              QStringLiteral("128 кбит/с"), QStringLiteral("160 кбит/с"),
                              QStringLiteral("192 кбит/с"), QStringLiteral("256 кбит/с"),
                              QStringLiteral("320 кбит/с")}));
        // The value is the one before any unit has been read.
        auto* volume = window.Find<QSpinBox>("VolumeEdit");
        QCOMPARE(volume->value(), 75);
        QCOMPARE(volume->singleStep(), 5);
        QCOMPARE(volume->minimum(), 0);
        QCOMPARE(volume->maximum(), 100);
        // The editor inside a spin box is a child QLineEdit. Three characters are just enough for
        // the maximum, 100.
        QCOMPARE(volume->findChild<QLineEdit*>()->maxLength(), 3);
    }

    // Pins the state before the first connection. The form is shown because isVisible() is true
    // only when the widget and its parents are on the screen.
    void startsDisconnected()
    {
        MainFormFixture window;
        vel::gui::TMainForm& form = *window.form;
        form.show();
        QVERIFY(!form.IsConnected());
        QCOMPARE(form.VelType(), vel::core::TVelType::velUnknown);
        QCOMPARE(window.StatusPanel(0), QStringLiteral(" Отключено"));
        QCOMPARE(window.StatusPanel(1), QString());
        // An empty address counts as invalid, so the field is coloured that way and the connect
        // button is disabled, while the field itself stays open for typing.
        QVERIFY(form.IPAddressEdit()->text().isEmpty());
        QVERIFY(form.IPAddressEdit()->isEnabled());
        QCOMPARE(ColourOf(form.IPAddressEdit()), QStringLiteral("invalid"));
        QCOMPARE(form.ConDisconButton()->text(), QStringLiteral("Подключиться"));
        QVERIFY(!form.ConDisconButton()->isEnabled());
        // The search needs no address and no connection, so it is the one push button checked here
        // that is available from the start.
        QVERIFY(window.Find<QPushButton>("DiscoverButton")->isEnabled());
        QVERIFY(!window.Find<QPushButton>("ApplyButton")->isEnabled());
        QVERIFY(!window.Find<QPushButton>("ResetButton")->isEnabled());
        // Both settings boxes lie at nearly the same place, so just one of them may be visible;
        // with an unknown unit type it is VELSettingsGBox.
        QVERIFY(window.Find<QGroupBox>("VELSettingsGBox")->isVisible());
        QVERIFY(!window.Find<QGroupBox>("VELGLSettingsGBox")->isVisible());
        QVERIFY(!window.Find<QGroupBox>("OtherParamsGBox")->isVisible());
        QVERIFY(!window.Find<QCheckBox>("SonicIPCheckBox")->isVisible());
        QCOMPARE(form.height(), 368);
        // Everything inside both settings boxes is disabled; the boxes themselves are not.
        for (const char* box : {"VELSettingsGBox", "VELGLSettingsGBox"}) {
            auto* groupBox = window.Find<QGroupBox>(box);
            QVERIFY(groupBox->isEnabled());
            // findChildren() goes down through nested boxes as well. isEnabled() is also false for
            // a widget whose parent is disabled, so it does not matter at which level the
            // disabling was done.
            for (QWidget* child : groupBox->findChildren<QWidget*>())
                QVERIFY2(!child->isEnabled(), qPrintable(child->objectName()));
        }
        // This plain field lies over the spin box, one pixel to the right (left 81 against 80) and
        // of the same size. While disconnected it is the one in view, and it shows the spin box's
        // value of 75.
        auto* over = window.Find<QLineEdit>("VolumeOverEdit");
        QVERIFY(over->isVisible());
        QCOMPARE(over->text(), QStringLiteral("75"));
        // Index -1 means that no entry is selected, so a stream type is not suggested before a
        // unit has reported one.
        QCOMPARE(window.Find<QComboBox>("StreamTypeEdit")->currentIndex(), -1);
        QCOMPARE(window.Find<QComboBox>("StreamConnTypeGLEdit")->currentIndex(), -1);
        // Unlike the two stream type lists, this one has a preset: index 4, counted from zero, is
        // the entry for 192 kbit/s.
        QCOMPARE(window.Find<QComboBox>("StreamBitrateGLEdit")->currentIndex(), 4);
        QVERIFY(!form.IsIpAddressStatic());
        QVERIFY(form.ReadList().Empty());
        QVERIFY(form.ApplyList().Empty());
    }

    // Reads and writes through the meta-object system and then looks at the controls, which shows
    // that a property write has the effects on the window and does not merely store a value.
    void statePropertiesGoThroughTheirSetters()
    {
        MainFormFixture window;
        vel::gui::TMainForm& form = *window.form;
        QCOMPARE(form.property("IsConnected"), QVariant(false));
        QCOMPARE(form.property("VelType").value<vel::core::TVelType>(),
                 vel::core::TVelType::velUnknown);
        // setProperty() returns true only for a declared property that accepted the value. For an
        // unknown name it creates a dynamic property and returns false, so a renamed property
        // fails here.
        QVERIFY(form.setProperty("IsIpAddressStatic", true));
        QVERIFY(window.Find<QRadioButton>("IpAddressStaticRadio")->isChecked());
        QVERIFY(window.Find<QGroupBox>("IpAddressGBox")->isEnabled());
        // Going back must undo both effects: the other radio button is checked and the box with
        // the static address fields is disabled again.
        QVERIFY(form.setProperty("IsIpAddressStatic", false));
        QVERIFY(window.Find<QRadioButton>("IpAddressDhcpRadio")->isChecked());
        QVERIFY(!window.Find<QGroupBox>("IpAddressGBox")->isEnabled());
        // The enum travels in a QVariant of its own type, so the setter receives it without a
        // conversion from a number.
        QVERIFY(form.setProperty("VelType", QVariant::fromValue(vel::core::TVelType::velGL)));
        QCOMPARE(window.StatusPanel(1), QStringLiteral(" ВЕЛ ГЛ"));
        // The form is not shown here, so isVisible() would be false for both boxes. isHidden()
        // tells whether the box itself was hidden, whatever the state of the window.
        QVERIFY(window.Find<QGroupBox>("VELSettingsGBox")->isHidden());
        QVERIFY(!window.Find<QGroupBox>("VELGLSettingsGBox")->isHidden());
    }

    // The names are in the order in which Tab should reach them, with the fields of both settings
    // boxes in one chain although the boxes are not shown together.
    void focusFollowsTheLaidOutOrder()
    {
        MainFormFixture window;
        const QStringList order = {QStringLiteral("IPAddressEdit"),
                                   QStringLiteral("ConDisconButton"),
                                   QStringLiteral("IpAddressDhcpRadio"),
                                   QStringLiteral("IpAddressStaticRadio"),
                                   QStringLiteral("NewIPAddressEdit"),
                                   QStringLiteral("NewMaskEdit"),
                                   QStringLiteral("NewGWEdit"),
                                   QStringLiteral("AdditSetCheckBox"),
                                   QStringLiteral("VolumeEdit"),
                                   QStringLiteral("StreamTypeEdit"),
                                   QStringLiteral("StreamIPAddrEdit"),
                                   QStringLiteral("DHCPNameEdit"),
                                   QStringLiteral("SNMPLocEdit"),
                                   QStringLiteral("NewDNSEdit"),
                                   QStringLiteral("ApplyButton"),
                                   QStringLiteral("ResetButton"),
                                   QStringLiteral("NewIPAddressGLEdit"),
                                   QStringLiteral("NewMaskGLEdit"),
                                   QStringLiteral("NewGWGLEdit"),
                                   QStringLiteral("StreamBitrateGLEdit"),
                                   QStringLiteral("StreamConnTypeGLEdit"),
                                   QStringLiteral("StreamIPAddrGLEdit"),
                                   QStringLiteral("DiscoverButton")};
        QStringList chain;
        QWidget* widget = window.form->IPAddressEdit();
        // The focus chain is a ring, so a name that never turns up would keep the walk going for
        // ever; the limit of 500 steps ends it, and the comparison then shows a chain that is too
        // short.
        for (int step = 0; step < 500 && chain.size() < order.size(); ++step) {
            // Widgets that are not in the list, such as containers or inner editors, are passed
            // over, and a name counts at its first visit only.
            if (order.contains(widget->objectName()) && !chain.contains(widget->objectName()))
                chain << widget->objectName();
            widget = widget->nextInFocusChain();
        }
        QCOMPARE(chain, order);
    }

    // Typed and pasted addresses: trimmed at once, coloured, and the connect button follows.
    void addressFieldRule_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("caretAfter");
        QTest::addColumn<bool>("valid");
        // The caret ends behind the last of the 11 characters, as it does after ordinary typing.
        QTest::newRow("typed address") << QString() << 0 << QStringLiteral("192.168.0.1")
                                       << QStringLiteral("192.168.0.1") << 11 << true;
        QTest::newRow("blank typed at the end")
            << QStringLiteral("10.0.0.1") << 8 << QStringLiteral(" ") << QStringLiteral("10.0.0.1")
            << 8 << true;
        // The caret is expected at 8, the end of the text, and not back at 0 where the blank was
        // typed: trimming replaces the whole text, and that puts the caret at the end.
        QTest::newRow("blank typed in front")
            << QStringLiteral("10.0.0.1") << 0 << QStringLiteral(" ") << QStringLiteral("10.0.0.1")
            << 8 << true;
        // An octet may be 255 at most. The text stays as typed, so the operator can correct it;
        // only the colour and the button react.
        QTest::newRow("octet too big") << QString() << 0 << QStringLiteral("300.1.1.1")
                                       << QStringLiteral("300.1.1.1") << 9 << false;
        QTest::newRow("not an address")
            << QString() << 0 << QStringLiteral("host") << QStringLiteral("host") << 4 << false;
    }

    // Plays one row: puts the start text and the caret in place, types, and compares text, caret,
    // colour and button.
    void addressFieldRule()
    {
        QFETCH(QString, start);
        QFETCH(int, caret);
        QFETCH(QString, typed);
        MainFormFixture window;
        QLineEdit* edit = window.form->IPAddressEdit();
        edit->setText(start);
        // Must follow setText(), which moves the caret to the end.
        edit->setCursorPosition(caret);
        // Sends one key event per character, so the rule runs on each unfinished address on the
        // way, such as "192.", and must not disturb the typing.
        QTest::keyClicks(edit, typed);
        // QTEST compares with the named column of the current row, so "shown" and "caretAfter"
        // need no QFETCH.
        QTEST(edit->text(), "shown");
        QTEST(edit->cursorPosition(), "caretAfter");
        QFETCH(bool, valid);
        // One flag drives both checks: the colour and the connect button must not disagree about
        // the same text.
        QCOMPARE(ColourOf(edit), valid ? QStringLiteral("valid") : QStringLiteral("invalid"));
        QCOMPARE(window.form->ConDisconButton()->isEnabled(), valid);
    }

    void pastedAddressLosesItsBlanks()
    {
        MainFormFixture window;
        QLineEdit* edit = window.form->IPAddressEdit();
        // The text is set in one step, as a paste does, with blanks, a tab and a line end around
        // the address, and the field must hold the bare address at once.
        edit->setText(QStringLiteral(" \t192.168.1.20 \r\n"));
        QCOMPARE(edit->text(), QStringLiteral("192.168.1.20"));
        QCOMPARE(ColourOf(edit), QStringLiteral("valid"));
        QVERIFY(window.form->ConDisconButton()->isEnabled());
    }

    void extendedOptionsCannotBeOpenedWhileDisconnected()
    {
        MainFormFixture window;
        window.form->show();
        auto* extended = window.Find<QCheckBox>("AdditSetCheckBox");
        // The check box is disabled without a unit, as startsDisconnected checks, so the click
        // must have no effect. The height shows that the window has not grown for the extended box
        // either.
        QTest::mouseClick(extended, Qt::LeftButton);
        QVERIFY(!extended->isChecked());
        QCOMPARE(window.form->height(), 368);
        QVERIFY(!window.Find<QGroupBox>("OtherParamsGBox")->isVisible());
    }

    void passwordFromContextMenuAndShortcut()
    {
        MainFormFixture window;
        vel::gui::TMainForm& form = *window.form;
        // With this policy Qt builds the context menu from the widget's actions in their order, so
        // the order of actions() is the order in the menu: the password entry is first.
        QCOMPARE(form.contextMenuPolicy(), Qt::ActionsContextMenu);
        QCOMPARE(form.actions().size(), 3);
        QAction* action = form.actions().constFirst();
        QCOMPARE(action->text(), QStringLiteral("Пароль устройства..."));
        QCOMPARE(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
        form.show();
        // Qt delivers a shortcut only in the active window, so the key would be lost without the
        // activation and the wait.
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // The answer has to be queued before the key is pressed, because the dialog is asked for
        // and answered within keyClick(); the checks after it do not wait.
        window.dialog.next.push_back(QStringLiteral("another1"));
        QTest::keyClick(&form, Qt::Key_P, Qt::ControlModifier);
        QCOMPARE(window.dialog.Reasons().size(), 1);
        // Current() is compared as an optional, so "no password" would fail as a difference and
        // not be read as an empty one.
        QCOMPARE(window.devicePassword.Current(), std::optional<std::string>("another1"));
    }

    // "О программе" names the program, its version and build, the Qt it runs on and where
    // the device password is kept.
    void aboutFromContextMenu()
    {
        MainFormFixture window;
        // value() gives a null pointer when there are fewer than three actions, where at() would
        // assert; the next line then reports it as an ordinary failure.
        QAction* about = window.form->actions().value(2);
        QVERIFY(about != nullptr);
        QCOMPARE(about->text(), QStringLiteral("О программе"));
        about->trigger();
        QCOMPARE(window.messages.Texts().size(), 1);
        const QString text = window.messages.Texts().constFirst();
        // The version is fixed text here and has to be changed together with the program's
        // version. On failure the whole message is printed.
        QVERIFY2(text.startsWith(QStringLiteral("Конфигуратор ВЕЛ-500\nВерсия 1.0.0, сборка от ")),
                 qPrintable(text));
        // The build date differs from build to build, so only its form is checked: four digits,
        // two and two, joined by hyphens and followed by a line end.
        QVERIFY(QRegularExpression(QStringLiteral("сборка от \\d{4}-\\d\\d-\\d\\d\n"))
                    .match(text)
                    .hasMatch());
        // qVersion() gives the Qt library loaded at run time, which may differ from the one the
        // program was compiled against.
        QVERIFY(text.contains(QStringLiteral("\nQt %1\n").arg(QString::fromLatin1(qVersion()))));
        // Only the opening words are checked, because the place that follows them can depend on
        // the system.
        QVERIFY(text.contains(QStringLiteral("Пароль блоков хранится")));
    }

private:
    QTemporaryDir m_workDir;
};

} // namespace vel::test

// Supplies main() with the application object that widgets need. The .moc file is included after
// it because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(vel::test::MainFormLayoutTests)
#include "main_form_layout_tests.moc"
