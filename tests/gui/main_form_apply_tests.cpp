// "Применить" against simulated units: the body the unit receives, the window at once
// disconnected, what the operator is told when a write fails, and closing the window while
// a read-out or a write is under way.
#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "core/address_rules.h"
#include "gui/main_form_fixture.h"
#include "support/loopback_http_server.h"
#include "support/simulated_unit.h"

namespace vel::test {
namespace {

// A write refused on both ports, or read-outs of units that are not there, end within this.
constexpr int kWriteWaitMs = 15'000;

QString Address(int host)
{
    return QStringLiteral("127.0.68.%1").arg(host);
}

// Each unit of the suite gets an address of its own.
QString NextAddress()
{
    static int host = 160;
    return Address(host++);
}

// The user name is empty, so the encoded text starts with the colon: password abc gives ":abc" and
// the header "Basic OmFiYw==".
std::string BasicAuthorization(const QByteArray& password)
{
    return "Basic " + (":" + password).toBase64().toStdString();
}

// Goes through a mouse click and not a direct call, so a disabled button does not react, just as
// for the operator.
void Press(MainFormFixture& window, const char* button)
{
    QTest::mouseClick(window.Find<QPushButton>(button), Qt::LeftButton);
}

// The terminal unit's defaults are the worked example of a terminal write.
const QByteArray kTerminalBody =
    "L=uiradvanced.html&a=secret12&B277b7=0&B0=192&B1=168&B2=0&B3=50&N8B0=255&N8B1=255&"
    "N8B2=255&N8B3=0&B4=192&B5=168&B6=0&B7=1&B64=0&B65=0&B66=0&B67=0&S98=unit1&S444=unit1&"
    "S462=hall&B244=75&S700=rtp%3A%2F%2F0.0.0.0%3A5555&S800=rtp%3A%2F%2F239.1.2.3%3A4444&S900=&"
    "W283=65480&P1=secret12";

} // namespace

// The tests have the working directory and the address counter in common; units, servers and
// windows are built anew in each test. Most checks depend on the event loop: what must hold at
// once is compared without waiting, and what comes from the network is awaited with QTRY macros.
class MainFormApplyTests : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Files opened by relative path land in a temporary directory. If this step fails, Qt Test
    // runs none of the tests.
    void initTestCase() { QVERIFY(m_workDir.isValid() && QDir::setCurrent(m_workDir.path())); }

    // Each row gives the kind of unit, the settings that replace its defaults, and the whole body
    // expected from an apply with no field edited.
    void bodyReceivedByTheUnit_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("settings");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("terminal") << QStringLiteral("terminal") << QStringList() << kTerminalBody;
        // The four gateway numbers B4 to B7 are zero in the unit and must come back as zeros,
        // neither dropped nor refused as a bad address.
        QTest::newRow("central, no gateway")
            << QStringLiteral("central")
            << QStringList{QStringLiteral("B4=0"), QStringLiteral("B5=0"), QStringLiteral("B6=0"),
                           QStringLiteral("B7=0")}
            << QByteArray("L=uiradvanced.html&B277b7=1&B0=10&B1=0&B2=0&B3=20&N8B0=255&N8B1=0&"
                          "N8B2=0&N8B3=0&B4=0&B5=0&B6=0&B7=0&B527=7&S944=0.0.0.0&W511=4444&B528=6&"
                          "S1042=239.0.0.7&W513=4444&B486=1&B504=2&B505=16&W283=65480&"
                          "S122=secret12&S130=secret12&S138=secret12&S146=secret12");
        // For an unknown kind the body ends after the address numbers and W283: it carries no
        // name, volume, stream or password fields.
        QTest::newRow("kind unknown")
            << QStringLiteral("unknown") << QStringList()
            << QByteArray("L=uiradvanced.html&B277b7=1&B0=192&B1=168&B2=0&B3=50&N8B0=255&"
                          "N8B1=255&N8B2=255&N8B3=0&B4=192&B5=168&B6=0&B7=1&W283=65480");
    }

    void bodyReceivedByTheUnit()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, settings);
        const QString address = NextAddress();
        SimulatedUnit unit({.address = address.toStdString(),
                            .kind = kind.toStdString(),
                            .settings = StdStrings(settings)});
        QVERIFY(unit.Ready());
        MainFormFixture window;
        QVERIFY(window.Connect(address));
        Press(window, "ApplyButton");
        // Disconnected at once, before the write has ended.
        vel::gui::TMainForm& form = *window.form;
        // Nothing waits between the click and these checks, so the disconnect must happen inside
        // the click handler and not when the unit answers.
        QVERIFY(!form.IsConnected());
        QCOMPARE(form.VelType(), vel::core::TVelType::velUnknown);
        QCOMPARE(form.ConDisconButton()->text(), QStringLiteral("Подключиться"));
        QCOMPARE(window.StatusPanel(0), QStringLiteral(" Отключено"));
        QVERIFY(window.Find<QPushButton>("DiscoverButton")->isEnabled());
        QVERIFY(!window.Find<QPushButton>("ApplyButton")->isEnabled());
        QVERIFY(form.IPAddressEdit()->isEnabled());
        // Disconnecting does not empty the list: it counts 63 entries here for all three kinds.
        QCOMPARE(form.ReadList().Size(), std::size_t{63});
        QTRY_COMPARE_WITH_TIMEOUT(Posts(unit).size(), 1, kWriteWaitMs);
        QFETCH(QByteArray, body);
        QCOMPARE(Posts(unit).constFirst(), body);
        // A message could appear shortly after the unit has received the body, so the check for
        // none waits a little longer.
        QTest::qWait(100);
        QVERIFY(window.messages.Shown().isEmpty());
    }

    // Follows edited values the whole way: from the fields into the posted body, then back from
    // the unit into the fields on a second connection.
    void editedFieldsReachTheUnit()
    {
        const QString address = NextAddress();
        SimulatedUnit unit({.address = address.toStdString()});
        QVERIFY(unit.Ready());
        MainFormFixture window;
        QVERIFY(window.Connect(address));
        // Leading zeros are allowed and the parts are read as decimal: 001 is sent as B2=1 and 010
        // as B3=10, not as octal 8.
        window.Find<QLineEdit>("NewIPAddressEdit")->setText(QStringLiteral("192.168.001.010"));
        // The new subnet needs its own gateway: the old one would be refused.
        window.Find<QLineEdit>("NewGWEdit")->setText(QStringLiteral("192.168.1.1"));
        window.Find<QLineEdit>("NewDNSEdit")->setText(QStringLiteral("8.8.8.8"));
        // One name fills both S98 and S444, and its underscore is sent percent-encoded as %5F.
        window.Find<QLineEdit>("DHCPNameEdit")->setText(QStringLiteral("unit_9"));
        window.Find<QSpinBox>("VolumeEdit")->setValue(40);
        auto* streamType = window.Find<QComboBox>("StreamTypeEdit");
        // A key press acts as the operator does and also emits activated(), which
        // setCurrentIndex() does not.
        QTest::keyClick(streamType, Qt::Key_Down); // "Запрос"
        QCOMPARE(streamType->currentIndex(), 2);
        window.Find<QLineEdit>("StreamIPAddrEdit")->setText(QStringLiteral("10.0.0.5:5000"));
        Press(window, "ApplyButton");
        QTRY_COMPARE_WITH_TIMEOUT(Posts(unit).size(), 1, kWriteWaitMs);
        const QByteArray body = Posts(unit).constFirst();
        // The ampersands at both ends pin whole values: "&B244=40&" would not match B244=400. On
        // failure the missing part is printed.
        for (const char* part : {"&B0=192&B1=168&B2=1&B3=10&", "&B4=192&B5=168&B6=1&B7=1&",
                                 "&B64=8&B65=8&B66=8&B67=8&", "&S98=unit%5F9&S444=unit%5F9&",
                                 "&B244=40&", "&S800=brtp%3A%2F%2F10.0.0.5%3A5000&"})
            QVERIFY2(body.contains(part), part);

        // Connecting again shows what was written.
        QVERIFY(window.Connect(address));
        // The address returns without the zeros that were typed, since the body carried plain
        // numbers.
        QCOMPARE(window.Probe("NewIPAddressEdit"), QStringLiteral("192.168.1.10"));
        QCOMPARE(window.Probe("DHCPNameEdit"), QStringLiteral("unit_9"));
        QCOMPARE(window.Probe("VolumeEdit"), QStringLiteral("40"));
        QCOMPARE(window.Probe("StreamTypeEdit"), QStringLiteral("2"));
        QCOMPARE(window.Probe("StreamIPAddrEdit"), QStringLiteral("10.0.0.5:5000"));
    }

    // A name or location in another character set (as a unit may hold one) is shown red and
    // keeps "Применить" from writing, as a red address does: the field is named and focused.
    // A volume the spin edit cannot show goes back to the unit unchanged unless edited.
    void redNamesStopTheApplyAndUnshownValuesSurvive()
    {
        const QString address = NextAddress();
        // The first string is split after \xEB because a hex escape takes every hex digit that
        // follows, and the 1 would become part of it.
        SimulatedUnit unit({.address = address.toStdString(),
                            .settingsFile = "S98=\xC7\xE0\xEB"
                                            "1\nS462=\xF1\xF6\xE5\xED\xE0\nB244=150\n"});
        QVERIFY(unit.Ready());
        MainFormFixture window;
        QVERIFY(window.Connect(address));
        QCOMPARE(window.Probe("DHCPNameEdit.colour"), QStringLiteral("invalid"));
        QCOMPARE(window.Probe("SNMPLocEdit.colour"), QStringLiteral("invalid"));
        // The unit holds 150, but the spin edit stops at 100. The write further down must still
        // send 150.
        QCOMPARE(window.Probe("VolumeEdit"), QStringLiteral("100"));

        const QString refusedName = QStringLiteral(
            "Настройки не записаны: в поле «Имя» допустимы только латинские буквы, цифры и "
            "знаки «_», «-»");
        const QString refusedLocation = QStringLiteral(
            "Настройки не записаны: в поле «Место» допустимы только латинские буквы, цифры и "
            "знаки «_», «-», «,», «.»");
        // Both fields are red, yet one press gives one message: the name is checked before the
        // location.
        Press(window, "ApplyButton");
        QCOMPARE(window.messages.Texts(), QStringList{refusedName});
        QCOMPARE(window.form->focusWidget(), window.Find<QLineEdit>("DHCPNameEdit"));
        // Typed and pasted names alike.
        window.Find<QLineEdit>("DHCPNameEdit")->setText(QStringLiteral("hall 3!"));
        Press(window, "ApplyButton");
        window.Find<QLineEdit>("DHCPNameEdit")->setText(QStringLiteral("Зал"));
        Press(window, "ApplyButton");
        // With a valid name the check moves on, and the next press complains about the location.
        window.Find<QLineEdit>("DHCPNameEdit")->setText(QStringLiteral("Zal1"));
        Press(window, "ApplyButton");
        // Texts() collects the messages of all four presses: three for the name, as the unit gave
        // it and as edited twice, then one for the location.
        QCOMPARE(window.messages.Texts(),
                 (QStringList{refusedName, refusedName, refusedName, refusedLocation}));
        QCOMPARE(window.form->focusWidget(), window.Find<QLineEdit>("SNMPLocEdit"));
        // A refused apply leaves the window connected, whereas an accepted one disconnects it at
        // once.
        QVERIFY(window.form->IsConnected());
        // A write started by mistake would need time to reach the unit; without this pause the
        // empty list would prove little.
        QTest::qWait(300);
        QVERIFY(Posts(unit).isEmpty());

        window.Find<QLineEdit>("SNMPLocEdit")->setText(QStringLiteral("scena"));
        Press(window, "ApplyButton");
        QTRY_COMPARE_WITH_TIMEOUT(Posts(unit).size(), 1, kWriteWaitMs);
        // B244 is 150 although the field shows 100: a volume nobody edited is sent as it was read.
        QVERIFY(Posts(unit).constFirst().contains("&S98=Zal1&S444=Zal1&S462=scena&B244=150&"));

        // Edited, the volume gives what it shows.
        QVERIFY(window.Connect(address));
        // After reconnecting, the field shows 100 again, so setting 90 is a real change and counts
        // as an edit.
        window.Find<QSpinBox>("VolumeEdit")->setValue(90);
        Press(window, "ApplyButton");
        // The unit has kept the first post, so the new one is the second, at index 1.
        QTRY_COMPARE_WITH_TIMEOUT(Posts(unit).size(), 2, kWriteWaitMs);
        QVERIFY(Posts(unit).at(1).contains("&S98=Zal1&S444=Zal1&S462=scena&B244=90&"));
    }

    void malformedAddressStopsTheApply()
    {
        const QString address = NextAddress();
        SimulatedUnit unit({.address = address.toStdString()});
        QVERIFY(unit.Ready());
        MainFormFixture window;
        QVERIFY(window.Connect(address));
        // 256 is one more than a part of an address can hold; the other three parts are fine.
        window.Find<QLineEdit>("NewGWEdit")->setText(QStringLiteral("192.168.0.256"));
        Press(window, "ApplyButton");
        // The field is named, not just the rule that failed.
        QCOMPARE(window.messages.Texts(),
                 QStringList{QStringLiteral(
                     "Настройки не записаны: в поле «Шлюз» нет правильного IP-адреса")});
        QCOMPARE(window.messages.Shown().constFirst().kind, vel::gui::MessageKind::Message);
        QVERIFY(window.form->IsConnected());
        // The button stays enabled, so the operator can correct the field and press again without
        // reconnecting.
        QVERIFY(window.Find<QPushButton>("ApplyButton")->isEnabled());
        QTest::qWait(300);
        QVERIFY(Posts(unit).isEmpty());
    }

    // Here failure chooses what goes wrong after connecting, messages is what the operator must
    // see, and posts is how many bodies the unit must have recorded.
    void writeOutcome_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("posts");
        QTest::newRow("written") << QString() << QStringList() << 1;
        QTest::newRow("password refused")
            << QStringLiteral("password")
            << QStringList{QStringLiteral("Настройки не записаны: Ошибка авторизации")} << 0;
        QTest::newRow("unit gone")
            << QStringLiteral("gone")
            << QStringList{QStringLiteral("Настройки не записаны: Нет ответа от ВЕЛ IP")} << 0;
    }

    // A write that surely did not reach the unit is reported; one that did shows nothing.
    void writeOutcome()
    {
        QFETCH(QString, failure);
        const QString address = NextAddress();
        SimulatedUnit unit({.address = address.toStdString()});
        QVERIFY(unit.Ready());
        MainFormFixture window;
        QVERIFY(window.Connect(address));
        // The queued text answers the password dialog that the form's first action opens. The
        // window then holds changed1 while the unit keeps its old password. This comes after
        // connecting, because the read-out needs the right password.
        if (failure == QStringLiteral("password")) {
            window.dialog.next.push_back(QStringLiteral("changed1"));
            window.form->actions().constFirst()->trigger();
            QCOMPARE(window.devicePassword.Current(), std::optional<std::string>("changed1"));
        } else if (failure == QStringLiteral("gone")) {
            // The unit stops only after the read-out, so the window is still connected and tries
            // to write to an address where nothing answers.
            unit.Stop();
        }
        Press(window, "ApplyButton");
        QFETCH(QStringList, messages);
        // An empty list of messages would match at once, before the write has ended. The success
        // row therefore waits for the post first, then 200 ms more for a message that should not
        // come.
        if (messages.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(Posts(unit).size(), 1, kWriteWaitMs);
            QTest::qWait(200);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(window.messages.Texts(), messages, kWriteWaitMs);
            QCOMPARE(window.messages.Shown().constFirst().kind, vel::gui::MessageKind::Message);
        }
        QCOMPARE(window.messages.Texts(), messages);
        QFETCH(int, posts);
        QCOMPARE(Posts(unit).size(), posts);
    }

    // An apply is never lost: closing waits for the write, under the busy cursor, and says so.
    void closingWaitsForTheWrite()
    {
        const QString address = NextAddress();
        // Held by pointer so that it can be destroyed halfway through the test, giving up its
        // address to the slow server.
        auto unit = std::make_unique<SimulatedUnit>(
            SimulatedUnit::Options{.address = address.toStdString()});
        QVERIFY(unit->Ready());
        MainFormFixture window;
        QVERIFY(window.Connect(address));
        // The unit must be gone before the slow server binds to the same address. The window stays
        // connected, as it has already read its settings.
        unit.reset();
        // The same address now answers the write slowly.
        std::mutex bodyMutex;
        std::string receivedBody;
        LoopbackHttpServer slowUnit(address.toStdString(), 65480, [&](httplib::Server& server) {
            server.Post("/setup.cgi",
                        [&](const httplib::Request& request, httplib::Response& response) {
                            // The one-second delay keeps the write under way while the window is
                            // asked to close.
                            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
                            // The handler runs on a thread of the server, so the body is guarded
                            // by a mutex against the test thread that reads it later.
                            const std::lock_guard lock(bodyMutex);
                            receivedBody = request.body;
                            response.set_content("<html>OK</html>", "text/html");
                        });
        });
        QVERIFY(slowUnit.Bound());
        vel::gui::TMainForm& form = *window.form;
        form.show();
        QSignalSpy closed(&form, &vel::gui::TMainForm::Closed);
        Press(window, "ApplyButton");
        bool busyWhileWaiting = false;
        // Fires once the event loop runs again, about 300 ms in and well before the answer at 1000
        // ms. It records the busy state for a later check, since the state is gone when the wait
        // ends.
        QTimer::singleShot(300, &form, [&] {
            busyWhileWaiting = form.cursor().shape() == Qt::WaitCursor && !form.isEnabled() &&
                               window.StatusMessage() ==
                                   QStringLiteral("Настройки записываются: программа закроется, "
                                                  "когда блок ответит");
        });
        QElapsedTimer elapsed;
        elapsed.start();
        // close() returns false and the window stays up. It closes by itself when the write is
        // over, and Closed reports that.
        QVERIFY(!form.close());
        QVERIFY(form.isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, kWriteWaitMs);
        // The clock starts a little after the click, so the limit is 800 ms and not the full 1000
        // ms of the delay. A window that closed without waiting would fall well below it.
        QVERIFY(elapsed.elapsed() >= 800);
        QVERIFY(busyWhileWaiting);
        QVERIFY(form.isHidden());
        // The write is a single request, neither repeated nor preceded by a challenge.
        QCOMPARE(slowUnit.Requests().size(), std::size_t{1});
        const std::lock_guard lock(bodyMutex);
        // The body arrives whole even though the window was asked to close during the write.
        QCOMPARE(QByteArray::fromStdString(receivedBody), kTerminalBody);
        QVERIFY(window.messages.Shown().isEmpty());
    }

    // A read-out does not hold the program: the window closes at once, and going away it stops
    // the read-out, which asks the unit for nothing more.
    void closingDuringAReadOut()
    {
        const QString address = NextAddress();
        // Set on a server thread and polled on the test thread, hence atomic.
        std::atomic<bool> pageAsked{false};
        LoopbackHttpServer slowUnit(
            address.toStdString(), 65480,
            UnitPages(BasicAuthorization(kUnitPassword), {{"/uiadvanced.html", "<html></html>"}},
                      [&](const std::string&) {
                          pageAsked = true;
                          // The page is held back for 1.5 seconds, longer than the one second
                          // allowed below for closing and destroying the window.
                          std::this_thread::sleep_for(std::chrono::milliseconds(1500));
                      }));
        QVERIFY(slowUnit.Bound());
        auto window = std::make_unique<MainFormFixture>();
        window->form->show();
        QSignalSpy closed(window->form.get(), &vel::gui::TMainForm::Closed);
        window->form->IPAddressEdit()->setText(address);
        // The button is pressed directly, so the test goes on while the read-out is still running.
        Press(*window, "ConDisconButton");
        // Closing before the request has reached the server would not test a read-out under way.
        QTRY_VERIFY_WITH_TIMEOUT(pageAsked.load(), 5000);
        QElapsedTimer elapsed;
        elapsed.start();
        // Unlike during a write, close() succeeds here, and Closed has already been emitted when
        // it returns.
        QVERIFY(window->form->close());
        QCOMPARE(closed.size(), 1);
        // Destroying the window must stop the read-out without waiting for the held page;
        // otherwise the time would exceed one second.
        window.reset();
        QVERIFY(elapsed.elapsed() < 1000);
        // Challenge and page request, and nothing after: the status page is never asked for.
        QTest::qWait(2000);
        QCOMPARE(slowUnit.Requests().size(), std::size_t{2});
    }

private:
    // Lives as long as the test object, so the current directory exists for every test and is
    // removed at the end.
    QTemporaryDir m_workDir;
};

} // namespace vel::test

// QTEST_MAIN creates the QApplication that widgets need. The moc file is included below because
// the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(vel::test::MainFormApplyTests)
#include "main_form_apply_tests.moc"
