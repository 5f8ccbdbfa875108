// The main window against simulated units: connect, the fields filled from a unit,
// disconnect, reset and the rules of the fields while connected.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "core/address_rules.h"
#include "core/integer_text.h"
#include "gui/main_form_fixture.h"
#include "support/loopback_http_server.h"
#include "support/simulated_unit.h"

namespace vel::test {
namespace {

// Expected contents of controls, as MainFormFixture::Probe tells them.
struct Shown {
    // A control's object name alone asks for its contents, and a suffix asks for one aspect of it:
    // "NewGWEdit" is the text, "NewGWEdit.enabled" is "1" or "0", "NewGWEdit.colour" is "valid",
    // "invalid" or "default".
    const char* key;
    const char* value;
};
using Expected = QList<Shown>;

// The controls that do not show what is expected, one per line; empty when all do.
QString Mismatches(const MainFormFixture& window, const Expected& expected)
{
    // Collects the differences instead of stopping at the first, so one failing run names every
    // control that is wrong. It only probes, so a test can call it once for the verdict and again
    // for the failure text.
    QString mismatches;
    for (const Shown& shown : expected) {
        // Keys and values go through UTF-8 because some expected contents are Cyrillic, such as
        // the name in the "Cyrillic name, valid location" row.
        const QString actual = window.Probe(QString::fromUtf8(shown.key));
        if (actual != QString::fromUtf8(shown.value))
            mismatches +=
                QStringLiteral("%1 shows \"%2\", expected \"%3\"\n")
                    .arg(QString::fromUtf8(shown.key), actual, QString::fromUtf8(shown.value));
    }
    return mismatches;
}

// Puts a unit on its own loopback host, so several units can listen on the same port at once. The
// tests use fixed hosts from 10 to 24, NextAddress counts up from 100, and 250 must stay free for
// the "nothing listens" row.
QString Address(int host)
{
    return QStringLiteral("127.0.66.%1").arg(host);
}

// Builds the header value of HTTP Basic authentication with an empty user name: the password "abc"
// becomes ":abc" and then "Basic OmFiYw==".
std::string BasicAuthorization(const QByteArray& password)
{
    return "Basic " + (":" + password).toBase64().toStdString();
}

// Reads the side file from the current directory, which initTestCase has set. A file that cannot
// be opened gives a marker text rather than an empty array, so a comparison tells a missing file
// from an empty one.
QByteArray TstFile()
{
    QFile file(QStringLiteral("tst"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(no file)");
}

// Gives the list in the form the window writes it to "tst", with CR LF between the lines, so that
// both can be compared byte for byte.
QByteArray Joined(const vel::core::SettingsList& list)
{
    return QByteArray::fromStdString(list.Join("\r\n"));
}

// As the operator does it: the keyboard moves the selection of the closed list.
void Choose(QComboBox* list, int index)
{
    // Key presses make the list emit the signals of a user's choice, which setCurrentIndex would
    // not do for activated. From index 1 to 0 it takes one Up, and from no selection (-1) to 1 two
    // Downs. The step limit of count + 1 ends the loop even when the list never reaches the index,
    // and the caller's next check then fails instead of the test hanging.
    for (int step = 0; step < list->count() + 1 && list->currentIndex() != index; ++step)
        QTest::keyClick(list, list->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
}

// Each simulated unit of the suite gets an address of its own.
QString NextAddress()
{
    // The counter is static so that it runs on across tests and data rows: each row of fill gets a
    // new host and cannot meet a unit of the row before. It starts above the fixed hosts and must
    // not reach 250.
    static int host = 100;
    return Address(host++);
}

} // namespace

// Each test builds its own units and windows, and units are declared before the window that talks
// to them, so that they outlive it. What the tests share is the working directory with the file
// "tst" in it and the counter of NextAddress.
class MainFormConnectTests : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The window writes "tst" under a relative name, so the whole process moves into a temporary
    // directory before the first test. The directory is entered only if it could be created.
    void initTestCase() { QVERIFY(m_workDir.isValid() && QDir::setCurrent(m_workDir.path())); }
    // Runs before each test and before each data row. Without it a "tst" from an earlier connect
    // would break the check in failedConnect that a failed read-out writes none. Removing a file
    // that is not there does no harm.
    void init() { QFile::remove(QStringLiteral("tst")); }

    // Follows one connect from the press to the filled window. The unit is created with its
    // default settings, and the expected values below are those defaults.
    void connectToATerminalUnit()
    {
        SimulatedUnit unit({.address = Address(10).toStdString()});
        QVERIFY(unit.Ready());
        MainFormFixture window;
        vel::gui::TMainForm& form = *window.form;
        auto* discover = window.Find<QPushButton>("DiscoverButton");
        // The address is set and the button pressed by hand, not through the fixture's Connect,
        // because the state between the press and the end of the read-out is checked too. Those
        // checks must come before the wait below, which runs the event loop and lets the read-out
        // finish.
        form.IPAddressEdit()->setText(Address(10));
        QTest::mouseClick(form.ConDisconButton(), Qt::LeftButton);
        // Reading: the search button is disabled, and the window shows that it reads.
        QVERIFY(!discover->isEnabled());
        // The caption changes only once the unit has been read, and the button stays enabled
        // meanwhile.
        QCOMPARE(form.ConDisconButton()->text(), QStringLiteral("Подключиться"));
        QVERIFY(form.ConDisconButton()->isEnabled());
        QCOMPARE(form.cursor().shape(), Qt::BusyCursor);
        QCOMPARE(window.StatusMessage(), QStringLiteral("Чтение настроек блока..."));
        // Runs the event loop until the window is connected, for ten seconds at most, so the test
        // goes on as soon as the unit has been read.
        QTRY_VERIFY_WITH_TIMEOUT(form.IsConnected(), 10000);

        QVERIFY(window.messages.Shown().isEmpty());
        QCOMPARE(form.VelType(), vel::core::TVelType::velTN);
        QCOMPARE(form.ConDisconButton()->text(), QStringLiteral("Отключиться"));
        QVERIFY(!discover->isEnabled());
        QVERIFY(window.Find<QPushButton>("ApplyButton")->isEnabled());
        QVERIFY(window.Find<QPushButton>("ResetButton")->isEnabled());
        QCOMPARE(form.cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(window.StatusMessage(), QString());
        // While connected the address field is a locked display: bold, centred and without the
        // colour of a checked entry. disconnectKeepsTheBoxOfTheLastKind checks the way back.
        QLineEdit* address = form.IPAddressEdit();
        QVERIFY(!address->isEnabled());
        QVERIFY(address->font().bold());
        QCOMPARE(address->alignment(), Qt::AlignCenter);
        QCOMPARE(ColourOf(address), QStringLiteral("default"));
        // The panel texts begin with a blank, which is part of the comparison. The same holds for
        // the panel with the kind of unit.
        QCOMPARE(window.StatusPanel(0), QStringLiteral(" Подключено"));
        QCOMPARE(window.StatusPanel(1), QStringLiteral(" ВЕЛ ТН"));
        QVERIFY(window.Find<QGroupBox>("VELGLSettingsGBox")->isHidden());
        QVERIFY(!window.Find<QGroupBox>("VELSettingsGBox")->isHidden());

        // A field is coloured when the fill changes its text and a rule checks it. NewDNSEdit
        // stays empty and so keeps the default colour. The fields of the central box get the same
        // address values as the terminal box but stay uncoloured here.
        const Expected expected = {
            {"SonicIPCheckBox", "0"},
            {"IpAddressStaticRadio", "1"},
            {"IpAddressGBox.enabled", "1"},
            {"NewIPAddressEdit", "192.168.0.50"},
            {"NewIPAddressEdit.colour", "valid"},
            {"NewMaskEdit", "255.255.255.0"},
            {"NewMaskEdit.colour", "valid"},
            {"NewGWEdit", "192.168.0.1"},
            {"NewGWEdit.colour", "valid"},
            {"NewDNSEdit", ""},
            {"NewDNSEdit.colour", "default"},
            {"DHCPNameEdit", "unit1"},
            {"DHCPNameEdit.colour", "valid"},
            {"SNMPLocEdit", "hall"},
            {"SNMPLocEdit.enabled", "1"},
            {"SNMPLocEdit.colour", "valid"},
            {"VolumeEdit", "75"},
            {"VolumeEdit.enabled", "1"},
            {"StreamTypeEdit", "1"},
            {"StreamIPAddrEdit", "239.1.2.3"},
            {"StreamIPAddrEdit.enabled", "1"},
            {"StreamAddressLabel.enabled", "1"},
            {"AdditSetCheckBox.enabled", "1"},
            // The central box is filled as well.
            {"NewIPAddressGLEdit", "192.168.0.50"},
            {"NewMaskGLEdit", "255.255.255.0"},
            {"NewGWGLEdit", "192.168.0.1"},
            {"NewIPAddressGLEdit.colour", "default"},
            {"StreamConnTypeGLEdit", "0"},
            {"StreamIPAddrGLEdit", ""},
            {"StreamIPAddrGLEdit.enabled", "0"},
            {"StreamBitrateGLEdit", "2"},
        };
        // The string returned by Mismatches lives until the end of the full expression, so the
        // pointer that qPrintable takes from it is still valid when the failure is reported.
        QVERIFY2(Mismatches(window, expected).isEmpty(), qPrintable(Mismatches(window, expected)));
        QVERIFY(window.Find<QLineEdit>("VolumeOverEdit")->isHidden());

        // The count includes the VELTYPE line at the front, which tells the kind of the unit:
        // VELTN here, VELGL for a central unit.
        QCOMPARE(form.ReadList().Size(), std::size_t{63});
        QCOMPARE(form.ReadList().Lines().front(), std::string("VELTYPE=VELTN"));
        // The file and the list agree here because the fill leaves this unit's list as it was
        // read. The row "stream taken from S700" in fill_data shows a case where they differ.
        QCOMPARE(TstFile(), Joined(form.ReadList()));

        // The extended options grow the window; the buttons keep to its bottom edge.
        auto* extended = window.Find<QCheckBox>("AdditSetCheckBox");
        // Both heights leave the buttons 56 pixels above the bottom edge: 474 - 418 when extended
        // and 368 - 312 when not. Window and buttons move by the same 106 pixels, so a change to
        // one number needs the other changed with it.
        extended->setChecked(true);
        QCOMPARE(form.height(), 474);
        QVERIFY(!window.Find<QGroupBox>("OtherParamsGBox")->isHidden());
        QCOMPARE(window.Find<QPushButton>("ApplyButton")->y(), 418);
        QCOMPARE(window.Find<QPushButton>("ResetButton")->y(), 418);
        QCOMPARE(window.Find<QGroupBox>("VELSettingsGBox")->height(), 376);
        extended->setChecked(false);
        QCOMPARE(form.height(), 368);
        QVERIFY(window.Find<QGroupBox>("OtherParamsGBox")->isHidden());
        QCOMPARE(window.Find<QPushButton>("ApplyButton")->y(), 312);
    }

    // Nothing reads "tst" back: when it cannot be written the fill goes on.
    void unwritableSideFileDoesNotStopTheFill()
    {
        const QString address = NextAddress();
        SimulatedUnit unit({.address = address.toStdString()});
        QVERIFY(unit.Ready());
        // A directory of the same name keeps the program from opening "tst" as a file. This needs
        // init to have removed an earlier file, or mkdir would fail.
        QVERIFY(QDir().mkdir(QStringLiteral("tst")));
        MainFormFixture window;
        const bool connected = window.Connect(address);
        // The directory goes before any further check, because a failing QVERIFY leaves the test
        // at once. init removes only a file, so a directory left here would stay in the way of all
        // later tests. For the same reason the result of Connect is kept and checked afterwards.
        QDir().rmdir(QStringLiteral("tst"));
        QVERIFY(connected);
        QVERIFY(window.messages.Shown().isEmpty());
        // The stream fields are filled after the address fields, so a stream address on show means
        // that the fill went on past the failed write.
        QCOMPARE(window.Probe("StreamIPAddrEdit"), QStringLiteral("239.1.2.3"));
    }

    // Connects from the keyboard alone: the address is typed key by key and Return takes the place
    // of the button. The central unit must bring up the other group box.
    void returnConnectsToACentralUnit()
    {
        SimulatedUnit unit({.address = Address(11).toStdString(), .kind = "central"});
        QVERIFY(unit.Ready());
        MainFormFixture window;
        vel::gui::TMainForm& form = *window.form;
        QTest::keyClicks(form.IPAddressEdit(), Address(11));
        QTest::keyClick(form.IPAddressEdit(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(form.IsConnected(), 10000);
        QCOMPARE(form.VelType(), vel::core::TVelType::velGL);
        QCOMPARE(window.StatusPanel(1), QStringLiteral(" ВЕЛ ГЛ"));
        QVERIFY(window.Find<QGroupBox>("VELSettingsGBox")->isHidden());
        QVERIFY(!window.Find<QGroupBox>("VELGLSettingsGBox")->isHidden());
        // The terminal box is filled along with the visible central one, the reverse of what
        // connectToATerminalUnit finds. That is why two fields of the hidden box are in the list.
        const Expected expected = {
            {"NewIPAddressGLEdit", "10.0.0.20"},   {"NewMaskGLEdit", "255.0.0.0"},
            {"NewGWGLEdit", "10.0.0.1"},           {"StreamConnTypeGLEdit", "2"},
            {"StreamIPAddrGLEdit", "239.0.0.7"},   {"StreamIPAddrGLEdit.enabled", "1"},
            {"StreamAddressGLLabel.enabled", "1"}, {"StreamBitrateGLEdit", "2"},
            {"NewIPAddressEdit", "10.0.0.20"},     {"DHCPNameEdit", "central1"},
        };
        QVERIFY2(Mismatches(window, expected).isEmpty(), qPrintable(Mismatches(window, expected)));
        QCOMPARE(form.ReadList().Lines().front(), std::string("VELTYPE=VELGL"));
    }

    void returnWithAnInvalidAddressDoesNothing()
    {
        MainFormFixture window;
        // Three octets are not a complete address, so Return must not start a read-out.
        QTest::keyClicks(window.form->IPAddressEdit(), QStringLiteral("127.0.66"));
        QTest::keyClick(window.form->IPAddressEdit(), Qt::Key_Return);
        // Gives a read-out that was started by mistake time to show itself. The search button is
        // the telltale, since reading disables it at once.
        QTest::qWait(100);
        QVERIFY(window.messages.Shown().isEmpty());
        QVERIFY(window.Find<QPushButton>("DiscoverButton")->isEnabled());
        QVERIFY(!window.form->IsConnected());
    }

    // The server column names what listens at the host, and failedConnect compares the same texts
    // to set it up. An empty name starts nothing, which is how the first row gets no answer.
    void failedConnect_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<int>("host");
        QTest::addColumn<QString>("message");
        QTest::newRow("nothing listens")
            << QString() << 250 << QStringLiteral("Нет ответа от ВЕЛ IP");
        QTest::newRow("password refused")
            << QStringLiteral("wrong password") << 20 << QStringLiteral("Ошибка авторизации");
        QTest::newRow("no configuration page")
            << QStringLiteral("no pages") << 21 << QStringLiteral("Неправильный запрос");
        // Unlike the row before, this server has the configuration page, so the read-out gets past
        // that request and fails only where the kind of the unit is to be found.
        QTest::newRow("no status page")
            << QStringLiteral("no status") << 22 << QStringLiteral("Не определен тип ВЕЛ");
    }

    // After a failed read-out the window looks exactly as before the press.
    void failedConnect()
    {
        QFETCH(QString, server);
        QFETCH(int, host);
        // At most one of the two is created, and for "nothing listens" both stay null. They are
        // declared before the window and so are destroyed after it.
        std::unique_ptr<SimulatedUnit> unit;
        std::unique_ptr<LoopbackHttpServer> pages;
        // The servers that only hold pages are given the header for the usual unit password, so
        // that those rows fail for their pages and not for the password.
        const std::string authorization = BasicAuthorization(kUnitPassword);
        if (server == QStringLiteral("wrong password")) {
            // The unit asks for a password that the window does not hold, so it refuses the first
            // request.
            unit = std::make_unique<SimulatedUnit>(SimulatedUnit::Options{
                .address = Address(host).toStdString(), .password = "other999"});
            QVERIFY(unit->Ready());
        } else if (server == QStringLiteral("no pages")) {
            pages = std::make_unique<LoopbackHttpServer>(Address(host).toStdString(), 65480,
                                                         UnitPages(authorization, {}));
        } else if (server == QStringLiteral("no status")) {
            pages = std::make_unique<LoopbackHttpServer>(
                Address(host).toStdString(), 65480,
                UnitPages(authorization, {{"/uiadvanced.html", "<html></html>"}}));
        }
        // Without this check a server that could not take its address would look to the window
        // like "nothing listens", and the row would fail with a misleading message.
        if (pages)
            QVERIFY(pages->Bound());
        MainFormFixture window;
        QVERIFY(window.ConnectFails(Address(host)));
        QFETCH(QString, message);
        QCOMPARE(window.messages.Texts(), QStringList{message});
        // A failed read-out is reported as a plain message. Values that were read but cannot be
        // shown are reported as an error, as fillError checks.
        QCOMPARE(window.messages.Shown().constFirst().kind, vel::gui::MessageKind::Message);
        vel::gui::TMainForm& form = *window.form;
        QVERIFY(!form.IsConnected());
        QCOMPARE(form.ConDisconButton()->text(), QStringLiteral("Подключиться"));
        QVERIFY(form.ConDisconButton()->isEnabled());
        QVERIFY(form.IPAddressEdit()->isEnabled());
        // The address stays in the field and gets its colour back, so the operator can correct it
        // or press again without typing it anew.
        QCOMPARE(form.IPAddressEdit()->text(), Address(host));
        QCOMPARE(ColourOf(form.IPAddressEdit()), QStringLiteral("valid"));
        QCOMPARE(window.StatusPanel(0), QStringLiteral(" Отключено"));
        QVERIFY(window.Find<QPushButton>("DiscoverButton")->isEnabled());
        QVERIFY(!window.Find<QPushButton>("ApplyButton")->isEnabled());
        // Nothing half read may remain: the list is empty and no side file has been written.
        QVERIFY(form.ReadList().Empty());
        QVERIFY(!QFile::exists(QStringLiteral("tst")));
    }

    // A password given after "Ошибка авторизации" is tried at once; a refused one again brings
    // the dialog again, and a cancel leaves the window disconnected.
    void refusedPasswordIsAskedAgainAndTried()
    {
        SimulatedUnit unit({.address = Address(23).toStdString()});
        QVERIFY(unit.Ready());
        const QString refused = QStringLiteral("Ошибка авторизации");
        {
            // The window starts with "wrongpw1", which is refused. The first dialog gives
            // "wrongpw2", refused as well, and the second gives the right one. That makes two
            // messages and two dialogs within a single Connect, and the accepted password is the
            // one kept.
            MainFormFixture window(std::string("wrongpw1"));
            window.dialog.next.push_back(QStringLiteral("wrongpw2"));
            window.dialog.next.push_back(QString::fromLatin1(kUnitPassword));
            QVERIFY(window.Connect(Address(23)));
            // The list stands in parentheses because the preprocessor would otherwise split the
            // macro's arguments at the comma inside the braces. Lists with one element do not need
            // them.
            QCOMPARE(window.messages.Texts(), (QStringList{refused, refused}));
            QCOMPARE(window.dialog.Reasons(), (QStringList{refused, refused}));
            QCOMPARE(window.devicePassword.Current(), std::optional<std::string>(kUnitPassword));
            QCOMPARE(window.StatusPanel(0), QStringLiteral(" Подключено"));
        }
        MainFormFixture window(std::string("wrongpw3"));
        window.dialog.next.push_back(std::nullopt); // cancelled
        QVERIFY(window.ConnectFails(Address(23)));
        // Leaves time for a further attempt, which must not follow a cancelled dialog. The single
        // reason and the single message checked below would otherwise become two.
        QTest::qWait(300);
        QVERIFY(!window.form->IsConnected());
        QCOMPARE(window.dialog.Reasons(), QStringList{refused});
        QCOMPARE(window.messages.Texts(), QStringList{refused});
        QVERIFY(window.Find<QPushButton>("DiscoverButton")->isEnabled());
    }

    // With no password known, the dialog has to come before the unit is asked at all, so a cancel
    // leaves no trace: no message and no disabled search button.
    void noKnownPasswordIsAskedBeforeConnecting()
    {
        SimulatedUnit unit({.address = Address(24).toStdString()});
        QVERIFY(unit.Ready());
        MainFormFixture window(std::nullopt);
        window.dialog.next.push_back(std::nullopt); // cancelled
        window.form->IPAddressEdit()->setText(Address(24));
        QTest::mouseClick(window.form->ConDisconButton(), Qt::LeftButton);
        // The dialog has already been answered when the click returns, so its count can be checked
        // without waiting.
        QCOMPARE(window.dialog.Reasons().size(), 1);
        QVERIFY(window.Find<QPushButton>("DiscoverButton")->isEnabled());
        QTest::qWait(200);
        QVERIFY(!window.form->IsConnected());
        QVERIFY(window.messages.Shown().isEmpty());

        window.dialog.next.push_back(QString::fromLatin1(kUnitPassword));
        QVERIFY(window.Connect(Address(24)));
        // The cancelled dialog left no password behind, so the second press asks again: one
        // cancelled and one answered dialog make two.
        QCOMPARE(window.dialog.Reasons().size(), 2);
    }

    // Connects to a central unit, then to a terminal unit, and then to the terminal unit again, so
    // that each step starts from what the last disconnect left. The order of the steps matters for
    // all the checks.
    void disconnectKeepsTheBoxOfTheLastKind()
    {
        SimulatedUnit central({.address = Address(12).toStdString(), .kind = "central"});
        SimulatedUnit terminal({.address = Address(13).toStdString()});
        QVERIFY(central.Ready() && terminal.Ready());
        MainFormFixture window;
        vel::gui::TMainForm& form = *window.form;
        QVERIFY(window.Connect(Address(12)));
        QTest::mouseClick(form.ConDisconButton(), Qt::LeftButton);
        QVERIFY(!form.IsConnected());
        // Disconnecting drops the list and the kind of the unit, but the group box of the central
        // unit stays in view until a unit of the other kind is connected.
        QVERIFY(form.ReadList().Empty());
        QCOMPARE(form.VelType(), vel::core::TVelType::velUnknown);
        QCOMPARE(window.StatusPanel(0), QStringLiteral(" Отключено"));
        QCOMPARE(window.StatusPanel(1), QString());
        QCOMPARE(form.ConDisconButton()->text(), QStringLiteral("Подключиться"));
        QVERIFY(window.Find<QPushButton>("DiscoverButton")->isEnabled());
        QVERIFY(!form.IPAddressEdit()->font().bold());
        QCOMPARE(form.IPAddressEdit()->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
        QCOMPARE(ColourOf(form.IPAddressEdit()), QStringLiteral("valid"));
        QVERIFY(window.Find<QGroupBox>("VELSettingsGBox")->isHidden());
        QVERIFY(!window.Find<QGroupBox>("VELGLSettingsGBox")->isHidden());
        QCOMPARE(window.Probe("StreamIPAddrGLEdit.enabled"), QStringLiteral("0"));

        QVERIFY(window.Connect(Address(13)));
        QVERIFY(!window.Find<QGroupBox>("VELSettingsGBox")->isHidden());
        QVERIFY(window.Find<QGroupBox>("VELGLSettingsGBox")->isHidden());
        QCOMPARE(window.Probe("NewIPAddressEdit.colour"), QStringLiteral("valid"));
        QTest::mouseClick(form.ConDisconButton(), Qt::LeftButton);
        // Every field loses its colour and is disabled by its own flag, whatever the last check of
        // its contents said.
        for (const char* field : {"NewIPAddressEdit", "NewMaskEdit", "NewGWEdit", "DHCPNameEdit",
                                  "SNMPLocEdit", "StreamIPAddrEdit"}) {
            QCOMPARE(window.Probe(QString::fromLatin1(field) + QStringLiteral(".colour")),
                     QStringLiteral("default"));
            QCOMPARE(window.Probe(QString::fromLatin1(field) + QStringLiteral(".enabled")),
                     QStringLiteral("0"));
        }
        // This field is shown only while disconnected. connectToATerminalUnit checks that it is
        // hidden once a unit is connected.
        QVERIFY(!window.Find<QLineEdit>("VolumeOverEdit")->isHidden());

        // The same values again: no field changes, so none is coloured.
        QVERIFY(window.Connect(Address(13)));
        // Disconnecting cleared the colours but left the texts. Filling in equal texts changes
        // nothing, so no check runs that would colour the fields again.
        QCOMPARE(window.Probe("NewIPAddressEdit.colour"), QStringLiteral("default"));
        QCOMPARE(window.Probe("DHCPNameEdit.colour"), QStringLiteral("default"));
    }

    // The discovery window disconnects before it writes a new address, whatever the name.
    void programPressDisconnectsWhileTheButtonIsDisabled()
    {
        const QString address = NextAddress();
        SimulatedUnit unit({.address = address.toStdString()});
        QVERIFY(unit.Ready());
        MainFormFixture window;
        QVERIFY(window.Connect(address));
        // A Cyrillic name breaks the name rule, and this disables the button.
        window.Find<QLineEdit>("DHCPNameEdit")->setText(QStringLiteral("имя"));
        QVERIFY(!window.form->ConDisconButton()->isEnabled());
        // A mouse click on a disabled button would do nothing, so the handler is called directly,
        // and it must disconnect all the same.
        window.form->ConDisconButtonClick();
        QVERIFY(!window.form->IsConnected());
        QVERIFY(window.form->IPAddressEdit()->isEnabled());
    }

    // A unit may answer properly and still be of no known kind. The window then connects with an
    // empty kind panel and shows whichever box was in view: the terminal box in a new window, the
    // central box after a central unit.
    void unitOfUnknownKindKeepsTheVisibleBox()
    {
        SimulatedUnit central({.address = Address(14).toStdString(), .kind = "central"});
        SimulatedUnit unknown({.address = Address(15).toStdString(), .kind = "unknown"});
        QVERIFY(central.Ready() && unknown.Ready());
        MainFormFixture window;
        QVERIFY(window.Connect(Address(15)));
        QCOMPARE(window.form->VelType(), vel::core::TVelType::velUnknown);
        QCOMPARE(window.StatusPanel(0), QStringLiteral(" Подключено"));
        QCOMPARE(window.StatusPanel(1), QString());
        QVERIFY(!window.Find<QGroupBox>("VELSettingsGBox")->isHidden());
        QTest::mouseClick(window.form->ConDisconButton(), Qt::LeftButton);
        QVERIFY(window.Connect(Address(14)));
        QTest::mouseClick(window.form->ConDisconButton(), Qt::LeftButton);
        QVERIFY(window.Connect(Address(15)));
        QVERIFY(!window.Find<QGroupBox>("VELGLSettingsGBox")->isHidden());
        QVERIFY(window.Find<QGroupBox>("VELSettingsGBox")->isHidden());
    }

    // Each row gives the kind of unit, the settings that replace the unit's defaults, and the
    // controls after the fill. The last two columns hold S800 twice: in the window's list after
    // the fill and in "tst" as it was read. Values must be streamed in the order of the columns.
    void fill_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("settings");
        QTest::addColumn<Expected>("expected");
        QTest::addColumn<QString>("readS800");
        QTest::addColumn<QString>("tstS800");
        const auto t = QStringLiteral("terminal");
        // B0 to B3 are the four octets of the unit's address, and all zeros mean automatic
        // addressing. The terminal box then shows no address and is disabled, while the central
        // box shows the zeros. The DNS octets in B64 to B67 are set but do not appear.
        QTest::newRow("automatic addressing")
            << t << QStringList{QStringLiteral("B0=0"),  QStringLiteral("B1=0"),
                                QStringLiteral("B2=0"),  QStringLiteral("B3=0"),
                                QStringLiteral("B64=8"), QStringLiteral("B65=8"),
                                QStringLiteral("B66=8"), QStringLiteral("B67=8")}
            << Expected{{"IpAddressDhcpRadio", "1"},
                        {"IpAddressStaticRadio", "0"},
                        {"IpAddressGBox.enabled", "0"},
                        {"NewIPAddressEdit", ""},
                        {"NewMaskEdit", ""},
                        {"NewGWEdit", ""},
                        {"NewDNSEdit", ""}, // keeps what it showed
                        {"NewIPAddressGLEdit", "0.0.0.0"}}
            << QStringLiteral("rtp://239.1.2.3:4444") << QStringLiteral("rtp://239.1.2.3:4444");
        // A gateway of four zeros in B4 to B7 is shown as an empty field, which counts as valid.
        // B64 to B67 give the DNS octets 8, 8, 4 and 4 in that order, and the field has no colour
        // because DNS is not checked.
        QTest::newRow("no gateway, DNS set")
            << t << QStringList{QStringLiteral("B4=0"),  QStringLiteral("B5=0"),
                                QStringLiteral("B6=0"),  QStringLiteral("B7=0"),
                                QStringLiteral("B64=8"), QStringLiteral("B65=8"),
                                QStringLiteral("B66=4"), QStringLiteral("B67=4")}
            << Expected{{"NewGWEdit", ""},
                        {"NewGWEdit.colour", "valid"}, // re-checked with the address
                        {"NewGWGLEdit", ""},
                        {"NewDNSEdit", "8.8.4.4"},
                        {"NewDNSEdit.colour", "default"}}
            << QStringLiteral("rtp://239.1.2.3:4444") << QStringLiteral("rtp://239.1.2.3:4444");
        // With S800 empty the fill takes the value of S700 and stores it in the list under S800.
        // This is the row where the list and the file differ: port 5555 in the list, nothing in
        // "tst".
        QTest::newRow("stream taken from S700")
            << t << QStringList{QStringLiteral("S800=")}
            << Expected{{"StreamTypeEdit", "0"},
                        {"StreamIPAddrEdit", ""},
                        {"StreamIPAddrEdit.enabled", "0"},
                        {"StreamAddressLabel.enabled", "0"}}
            << QStringLiteral("rtp://0.0.0.0:5555") << QString();
        // Port 5000 stays in the address field, whereas port 4444 of the default stream is left
        // out of it.
        QTest::newRow("request with its own port")
            << t << QStringList{QStringLiteral("S800=brtp://10.0.0.5:5000")}
            << Expected{{"StreamTypeEdit", "2"}, {"StreamIPAddrEdit", "10.0.0.5:5000"}}
            << QStringLiteral("brtp://10.0.0.5:5000") << QStringLiteral("brtp://10.0.0.5:5000");
        // The scheme is recognised in capitals too, and the field shows the whole text with the
        // scheme, not just what follows it.
        QTest::newRow("HTTP stream")
            << t << QStringList{QStringLiteral("S800=HTTP://radio.local/live")}
            << Expected{{"StreamTypeEdit", "3"},
                        {"StreamIPAddrEdit", "HTTP://radio.local/live"},
                        {"StreamIPAddrEdit.enabled", "1"}}
            << QStringLiteral("HTTP://radio.local/live")
            << QStringLiteral("HTTP://radio.local/live");
        QTest::newRow("unit address as stream")
            << t << QStringList{QStringLiteral("S800=rtp://10.0.0.5:4444")}
            << Expected{{"StreamTypeEdit", "2"}, {"StreamIPAddrEdit", ""}}
            << QStringLiteral("rtp://10.0.0.5:4444") << QStringLiteral("rtp://10.0.0.5:4444");
        // The connect button follows the field that was checked last. The name is invalid, but the
        // valid location is checked after it, so the button ends up enabled. In the next row the
        // location itself is invalid and the button is disabled.
        QTest::newRow("Cyrillic name, valid location")
            << t << QStringList{QStringLiteral("S98=Зал")}
            << Expected{{"DHCPNameEdit", "Зал"},
                        {"DHCPNameEdit.colour", "invalid"},
                        {"SNMPLocEdit.colour", "valid"},
                        {"ConDisconButton.enabled", "1"}}
            << QStringLiteral("rtp://239.1.2.3:4444") << QStringLiteral("rtp://239.1.2.3:4444");
        QTest::newRow("location with a blank")
            << t << QStringList{QStringLiteral("S462=main hall")}
            << Expected{{"SNMPLocEdit.colour", "invalid"}, {"ConDisconButton.enabled", "0"}}
            << QStringLiteral("rtp://239.1.2.3:4444") << QStringLiteral("rtp://239.1.2.3:4444");
        // Only blanks at the ends go. The full stop in the location stays and is allowed there,
        // while the row above shows that a blank inside is not.
        QTest::newRow("blanks around values are trimmed")
            << t
            << QStringList{QStringLiteral("S98= unit7 "), QStringLiteral("S462=hall. "),
                           QStringLiteral("B244=40")}
            << Expected{{"DHCPNameEdit", "unit7"},
                        {"SNMPLocEdit", "hall."},
                        {"SNMPLocEdit.colour", "valid"},
                        {"VolumeEdit", "40"},
                        {"VolumeOverEdit", "40"}}
            << QStringLiteral("rtp://239.1.2.3:4444") << QStringLiteral("rtp://239.1.2.3:4444");
        // With B527=6 the connection type becomes 1 and the address is taken from S944. A B505 of
        // 28 selects entry 4 of the bit rates.
        QTest::newRow("central, first slot sends")
            << QStringLiteral("central")
            << QStringList{QStringLiteral("B527=6"), QStringLiteral("S944=10.0.0.9"),
                           QStringLiteral("B505=28")}
            << Expected{{"StreamConnTypeGLEdit", "1"},
                        {"StreamIPAddrGLEdit", "10.0.0.9"},
                        {"StreamIPAddrGLEdit.enabled", "1"},
                        {"StreamBitrateGLEdit", "4"}}
            << QString() << QString();
        // An empty B505 is no error: it selects the same entry 4 as the value 28 does in the row
        // above. Connection type 0 needs no address, so the field and its label are disabled.
        QTest::newRow("central, request only")
            << QStringLiteral("central")
            << QStringList{QStringLiteral("B528=3"), QStringLiteral("B505=")}
            << Expected{{"StreamConnTypeGLEdit", "0"},
                        {"StreamIPAddrGLEdit", ""},
                        {"StreamIPAddrGLEdit.enabled", "0"},
                        {"StreamAddressGLLabel.enabled", "0"},
                        {"StreamBitrateGLEdit", "4"}}
            << QString() << QString();
    }

    void fill()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, settings);
        const QString address = NextAddress();
        // Each row has a unit and a window of its own, so the colours depend only on this fill and
        // not on texts left by another row.
        SimulatedUnit unit({.address = address.toStdString(),
                            .kind = kind.toStdString(),
                            .settings = StdStrings(settings)});
        QVERIFY(unit.Ready());
        MainFormFixture window;
        QVERIFY(window.Connect(address));
        QVERIFY(window.messages.Shown().isEmpty());
        QFETCH(Expected, expected);
        QVERIFY2(Mismatches(window, expected).isEmpty(), qPrintable(Mismatches(window, expected)));
        QFETCH(QString, readS800);
        QCOMPARE(QString::fromStdString(window.form->ReadList().Value("S800")), readS800);
        // "tst" holds the list as read, before the fill changed it.
        QFETCH(QString, tstS800);
        // The line breaks on both sides make the match cover the whole line. Without them an empty
        // expected value would also match a line with some address after "S800=".
        QVERIFY(TstFile().contains("\r\nS800=" + tstS800.toUtf8() + "\r\n"));
    }

    // The two rows stop the fill at different places. An octet of 300 fails while the address is
    // put together, so no address is shown. A B505 of "abc" fails later, when the address is
    // already in its field.
    void fillError_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("addressShown");
        QTest::newRow("octet above 255")
            << QStringLiteral("B3=300") << QString::fromUtf8(vel::core::kAddressErrorMessage)
            << QString();
        // The expected text is taken from the exception type itself, so the test follows any
        // change to its wording.
        QTest::newRow("bit rate not a number")
            << QStringLiteral("B505=abc")
            << QString::fromUtf8(vel::core::IntegerConversionError("abc").what())
            << QStringLiteral("192.168.0.50");
    }

    // The unit's values cannot all be shown: the operator is told why, and the window is
    // left disconnected with what was read.
    void fillError()
    {
        QFETCH(QString, setting);
        const QString address = NextAddress();
        SimulatedUnit unit({.address = address.toStdString(), .settings = {setting.toStdString()}});
        QVERIFY(unit.Ready());
        MainFormFixture window;
        QVERIFY(window.ConnectFails(address));
        QFETCH(QString, error);
        QCOMPARE(window.messages.Texts(), QStringList{error});
        QCOMPARE(window.messages.Shown().constFirst().kind, vel::gui::MessageKind::Error);
        vel::gui::TMainForm& form = *window.form;
        QVERIFY(!form.IsConnected());
        QCOMPARE(form.ConDisconButton()->text(), QStringLiteral("Подключиться"));
        QCOMPARE(window.StatusPanel(0), QStringLiteral(" Отключено"));
        QVERIFY(form.IPAddressEdit()->isEnabled());
        QVERIFY(!window.Find<QPushButton>("ApplyButton")->isEnabled());
        QCOMPARE(form.cursor().shape(), Qt::ArrowCursor);
        // The list is kept although the window is disconnected, unlike after a failed read-out,
        // where failedConnect finds it empty.
        QCOMPARE(form.ReadList().Size(), std::size_t{63});
        // Filled up to the error, the rest untouched.
        QFETCH(QString, addressShown);
        QCOMPARE(window.Probe("NewIPAddressEdit"), addressShown);
        // An index of -1 is a list without a selection: both errors come before the stream type is
        // filled in.
        QCOMPARE(window.Probe("StreamTypeEdit"), QStringLiteral("-1"));
    }

    // Changes one control of each sort, a text, a number and a choice, and expects the reset to
    // bring all of them back from the list while the window stays connected.
    void resetShowsTheSettingsAsRead()
    {
        SimulatedUnit unit({.address = Address(16).toStdString()});
        QVERIFY(unit.Ready());
        MainFormFixture window;
        QVERIFY(window.Connect(Address(16)));
        window.Find<QLineEdit>("NewIPAddressEdit")->setText(QStringLiteral("10.1.1.1"));
        window.Find<QLineEdit>("DHCPNameEdit")->setText(QStringLiteral("changed"));
        window.Find<QSpinBox>("VolumeEdit")->setValue(20);
        // Type 0 has no stream address, so this choice also disables the address field. The reset
        // has to enable it again along with restoring the type.
        Choose(window.Find<QComboBox>("StreamTypeEdit"), 0);
        QCOMPARE(window.Probe("StreamIPAddrEdit.enabled"), QStringLiteral("0"));
        // The connect has already written the file. With that copy gone, the comparison below can
        // only succeed if the reset writes it anew.
        QFile::remove(QStringLiteral("tst"));
        QTest::mouseClick(window.Find<QPushButton>("ResetButton"), Qt::LeftButton);
        QVERIFY(window.form->IsConnected());
        QCOMPARE(window.Probe("NewIPAddressEdit"), QStringLiteral("192.168.0.50"));
        QCOMPARE(window.Probe("DHCPNameEdit"), QStringLiteral("unit1"));
        QCOMPARE(window.Probe("VolumeEdit"), QStringLiteral("75"));
        QCOMPARE(window.Probe("StreamTypeEdit"), QStringLiteral("1"));
        QCOMPARE(window.Probe("StreamIPAddrEdit.enabled"), QStringLiteral("1"));
        QCOMPARE(TstFile(), Joined(window.form->ReadList()));
        QVERIFY(window.messages.Shown().isEmpty());
    }

    // Works through one window step by step. Each check depends on what the fields before it hold,
    // so the steps cannot be reordered or taken out singly.
    void fieldRulesWhileConnected()
    {
        SimulatedUnit terminal({.address = Address(17).toStdString()});
        QVERIFY(terminal.Ready());
        MainFormFixture window;
        QVERIFY(window.Connect(Address(17)));
        const auto set = [&](const char* field, const QString& text) {
            window.Find<QLineEdit>(field)->setText(text);
        };
        set("NewGWEdit", QString());
        set("NewIPAddressEdit", QStringLiteral("abc"));
        // The address is no longer valid, but an empty gateway is accepted regardless of the
        // address.
        QCOMPARE(window.Probe("NewIPAddressEdit.colour"), QStringLiteral("invalid"));
        QCOMPARE(window.Probe("NewGWEdit.colour"), QStringLiteral("valid"));
        set("NewIPAddressEdit", QStringLiteral("10.1.1.1"));
        set("NewGWEdit", QStringLiteral("10.9.9.9"));
        // The mask is still the unit's own, with three full octets. The address and the gateway
        // differ in the second octet, so they lie in different networks.
        QCOMPARE(window.Probe("NewGWEdit.colour"), QStringLiteral("invalid"));
        set("NewMaskEdit", QStringLiteral("255.0.0.0"));
        // With only the first octet in the mask both addresses share the network 10. The gateway
        // text was not touched, so the change of the mask alone has it checked again.
        QCOMPARE(window.Probe("NewGWEdit.colour"), QStringLiteral("valid"));
        set("NewMaskEdit", QStringLiteral("255.0.255.0"));
        // A mask must be a run of ones followed by zeros. This one has a gap in its second octet,
        // and the gateway cannot be valid against an invalid mask.
        QCOMPARE(window.Probe("NewMaskEdit.colour"), QStringLiteral("invalid"));
        QCOMPARE(window.Probe("NewGWEdit.colour"), QStringLiteral("invalid"));
        set("NewDNSEdit", QStringLiteral("anything at all"));
        QCOMPARE(window.Probe("NewDNSEdit.colour"), QStringLiteral("default"));

        // The connect button follows the name and location rules too.
        const QPushButton* button = window.form->ConDisconButton();
        set("DHCPNameEdit", QStringLiteral("Зал"));
        // The name is tried with Cyrillic letters, with a hyphen and a digit, and empty. The first
        // and the last disable the button.
        QVERIFY(!button->isEnabled());
        set("DHCPNameEdit", QStringLiteral("unit-2"));
        QVERIFY(button->isEnabled());
        set("DHCPNameEdit", QString());
        QCOMPARE(window.Probe("DHCPNameEdit.colour"), QStringLiteral("invalid"));
        QVERIFY(!button->isEnabled());
        set("SNMPLocEdit", QStringLiteral("hall,2.b"));
        // The name is still empty and invalid here. The location was checked last and is valid, so
        // the button is enabled again.
        QVERIFY(button->isEnabled());

        window.Find<QRadioButton>("IpAddressDhcpRadio")->click();
        QVERIFY(!window.form->IsIpAddressStatic());
        QCOMPARE(window.Probe("IpAddressGBox.enabled"), QStringLiteral("0"));
        // A field in the disabled box keeps its own flag, so it is still coloured.
        set("NewIPAddressEdit", QStringLiteral("10.1.1.2"));
        QCOMPARE(window.Probe("NewIPAddressEdit.colour"), QStringLiteral("valid"));
        window.Find<QRadioButton>("IpAddressStaticRadio")->click();
        QVERIFY(window.form->IsIpAddressStatic());
        QCOMPARE(window.Probe("IpAddressGBox.enabled"), QStringLiteral("1"));

        auto* streamType = window.Find<QComboBox>("StreamTypeEdit");
        // Starting from the filled type 1, the sequence moves the selection up and down and enters
        // type 0 twice, so the address field is seen both being disabled and being enabled again.
        for (int index : {0, 2, 3, 0, 1}) {
            Choose(streamType, index);
            QCOMPARE(window.Probe("StreamIPAddrEdit.enabled"),
                     index > 0 ? QStringLiteral("1") : QStringLiteral("0"));
        }
        // The central box is hidden while a terminal unit is connected, but its rule works the
        // same. The steps end at 0, the value the fill had given.
        auto* connType = window.Find<QComboBox>("StreamConnTypeGLEdit");
        Choose(connType, 1);
        QCOMPARE(window.Probe("StreamIPAddrGLEdit.enabled"), QStringLiteral("1"));
        Choose(connType, 0);
        QCOMPARE(window.Probe("StreamIPAddrGLEdit.enabled"), QStringLiteral("0"));

        window.Find<QSpinBox>("VolumeEdit")->setValue(50);
        QCOMPARE(window.Probe("VolumeOverEdit"), QStringLiteral("50"));
    }

private:
    // The directory that initTestCase makes current. It is a member so that it exists for as long
    // as any test runs, and it is deleted together with the test object.
    QTemporaryDir m_workDir;
};

} // namespace vel::test

// Creates the application object that widgets need and runs the private slots in the order of
// their declaration. The moc output is included below because the class with Q_OBJECT is defined
// in a source file and not in a header.
QTEST_MAIN(vel::test::MainFormConnectTests)
#include "main_form_connect_tests.moc"
