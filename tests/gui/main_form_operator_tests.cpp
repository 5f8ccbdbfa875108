// The main window as an operator meets it against simulated units: no unit lost to a mistyped
// address, no edits lost to a failed write, no trap, no silent close, one read-out per press.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <thread>

#include "gui/main_form_fixture.h"
#include "support/hostile_unit.h"
#include "support/loopback_http_server.h"
#include "support/scripted_http_server.h"
#include "support/simulated_unit.h"

namespace vel::test {
namespace {

// The longest wait for something that must happen. Checks that something must not happen use short
// fixed waits of their own.
constexpr int kWaitMs = 15'000;

QString NextAddress()
{
    static int host = 10;
    return QStringLiteral("127.0.67.%1").arg(host++);
}

// Clicks the middle of the button, as an operator would. A disabled button ignores the click, so a
// test that relies on the press must have the button enabled.
void Press(MainFormFixture& window, const char* button)
{
    QTest::mouseClick(window.Find<QPushButton>(button), Qt::LeftButton);
}

// Builds the whole message expected for a field that holds no address: "Маска" gives the sentence
// with «Маска» in it. The caption is the label beside the field, not its object name.
QString NotWritable(const char* caption)
{
    return QStringLiteral("Настройки не записаны: в поле «%1» нет правильного IP-адреса")
        .arg(QString::fromUtf8(caption));
}

// The same opening with a free reason, for refusals in which the text is an address or a mask but
// does not fit.
QString NotWritten(const char* why)
{
    return QStringLiteral("Настройки не записаны: ") + QString::fromUtf8(why);
}

} // namespace

// A typical test starts a unit on a fresh address, connects a MainFormFixture to it, edits fields,
// presses a button, and then compares three sides: the messages recorded by the fixture, the state
// of the form and the posts that reached the unit. Messages and password dialogs are recorded and
// answered by the fixture, so nothing blocks on a modal window.
class MainFormOperatorTests : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_workDir.isValid() && QDir::setCurrent(m_workDir.path())); }

    void valueTheWindowShowsRedIsNotWritten_data()
    {
        // Qt Test checks the type of each streamed value against its column; a plain string
        // literal is stored as a QString, so it fits these columns.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("streamType"); // the list of the stream address, -1 to leave it
        QTest::addColumn<QString>("message");
        QTest::newRow("terminal address cut short") << "terminal"
                                                    << "NewIPAddressEdit"
                                                    << "10.0.0" << -1 << NotWritable("IP-адрес");
        // An empty field is refused as well; it is not taken as "leave this setting alone".
        QTest::newRow("terminal mask empty") << "terminal"
                                             << "NewMaskEdit"
                                             << "" << -1 << NotWritable("Маска");
        QTest::newRow("terminal gateway with a letter")
            << "terminal"
            << "NewGWEdit"
            << "192.168.0.x" << -1 << NotWritable("Шлюз");
        QTest::newRow("terminal DNS cut short") << "terminal"
                                                << "NewDNSEdit"
                                                << "8.8.8" << -1 << NotWritable("DNS сервер");
        // Index 1 selects the multicast entry of the terminal's list, so that the stream address
        // is in use and gets checked.
        QTest::newRow("terminal multicast stream address")
            << "terminal"
            << "StreamIPAddrEdit"
            << "239.1.2" << 1 << NotWritable("Адрес");
        QTest::newRow("central address cut short") << "central"
                                                   << "NewIPAddressGLEdit"
                                                   << "10.0.0" << -1 << NotWritable("IP-адрес");
        QTest::newRow("central mask empty") << "central"
                                            << "NewMaskGLEdit"
                                            << "" << -1 << NotWritable("Маска");
        // The central unit's list has other entries: its multicast entry is at index 2.
        QTest::newRow("central stream address") << "central"
                                                << "StreamIPAddrGLEdit"
                                                << "239.0.0" << 2 << NotWritable("Адрес");
        // Addresses that the rules behind the colours refuse for what they are.
        QTest::newRow("terminal broadcast address")
            << "terminal"
            << "NewIPAddressEdit"
            << "255.255.255.255" << -1 << NotWritable("IP-адрес");
        // The ones of a mask must be contiguous from the left. The last octet, 1, is 00000001 in
        // binary and puts a one behind seven zeros, although the text is a well-formed address.
        QTest::newRow("terminal mask that is no mask")
            << "terminal"
            << "NewMaskEdit"
            << "255.255.255.1" << -1 << NotWritten("в поле «Маска» нет правильной маски подсети");
        // A well-formed address that is refused only in relation to the unit's address and mask,
        // hence another message than for a mistyped one.
        QTest::newRow("terminal gateway outside the subnet")
            << "terminal"
            << "NewGWEdit"
            << "10.9.9.1" << -1 << NotWritten("адрес в поле «Шлюз» не из подсети блока");
        QTest::newRow("terminal DNS name") << "terminal"
                                           << "NewDNSEdit"
                                           << "dns.local" << -1 << NotWritable("DNS сервер");
        QTest::newRow("terminal multicast stream to a unicast address")
            << "terminal"
            << "StreamIPAddrEdit"
            << "10.0.0.5" << 1 << NotWritten("адрес в поле «Адрес» не подходит к типу вещания");
        // The second octet is all zeros and the third all ones, so the ones are not contiguous
        // here either.
        QTest::newRow("central mask that is no mask")
            << "central"
            << "NewMaskGLEdit"
            << "255.0.255.0" << -1 << NotWritten("в поле «Маска» нет правильной маски подсети");
        QTest::newRow("central gateway outside the subnet")
            << "central"
            << "NewGWGLEdit"
            << "11.0.0.1" << -1 << NotWritten("адрес в поле «Шлюз» не из подсети блока");
    }

    // Nothing reaches the unit; the operator learns which field, finds it focused, and keeps
    // every edit and the connection.
    void valueTheWindowShowsRedIsNotWritten()
    {
        QFETCH(QString, kind);
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(int, streamType);
        const QString address = NextAddress();
        SimulatedUnit unit({.address = address.toStdString(), .kind = kind.toStdString()});
        QVERIFY(unit.Ready());
        MainFormFixture window;
        QVERIFY(window.Connect(address));
        // A second edit in a field that has nothing to do with the refusal: it shows below that
        // the refusal did not reload the window from the unit.
        window.Find<QLineEdit>("DHCPNameEdit")->setText(QStringLiteral("edited"));
        if (streamType >= 0) {
            auto* list = window.Find<QComboBox>(
                kind == QStringLiteral("terminal") ? "StreamTypeEdit" : "StreamConnTypeGLEdit");
            // A change of index made by code does not emit activated(), which Qt keeps for a
            // choice by the user, so the signal is emitted by hand to run what follows such a
            // choice.
            list->setCurrentIndex(streamType);
            Q_EMIT list->activated(streamType);
        }
        // The byte array made by toLatin1() lives to the end of this statement, which is long
        // enough for the lookup by name.
        auto* edit = window.Find<QLineEdit>(field.toLatin1().constData());
        edit->setText(text);
        Press(window, "ApplyButton");
        QFETCH(QString, message);
        // Compared without a wait: the check is made inside the press, before anything is sent.
        // Comparing the whole list also shows that there is one message and not one per field.
        QCOMPARE(window.messages.Texts(), QStringList{message});
        QCOMPARE(window.messages.Shown().constFirst().kind, vel::gui::MessageKind::Message);
        QCOMPARE(window.form->focusWidget(), edit);
        // isVisibleTo() asks whether the field would be seen once the form is shown. A focused
        // field inside a closed options box would fail here and leave the operator searching.
        QVERIFY(edit->isVisibleTo(window.form.get()));
        QVERIFY(window.form->IsConnected());
        QCOMPARE(edit->text(), text);
        QCOMPARE(window.Text("DHCPNameEdit"), QStringLiteral("edited"));
        // That nothing is sent can be seen only by giving it time: the wait keeps the event loop
        // running, so a write started by mistake would still reach the unit.
        QTest::qWait(300);
        QVERIFY(Posts(unit).isEmpty());
    }

    void readOutWithoutTheUnitsAddressIsNotWritten_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("octet");
        // Each row empties one value from a different part of the addressing, since any one of
        // them is enough to stop the write.
        QTest::newRow("terminal address") << "terminal"
                                          << "B0";
        QTest::newRow("terminal mask") << "terminal"
                                       << "N8B3";
        QTest::newRow("central gateway") << "central"
                                         << "B6";
    }

    // A unit whose page lacks one of its network octets would be written onto a zero address:
    // nothing reaches it, the operator is told why and keeps the edits and the connection.
    void readOutWithoutTheUnitsAddressIsNotWritten()
    {
        QFETCH(QString, kind);
        QFETCH(QString, octet);
        const QString address = NextAddress();
        // The setting is a name with nothing after the equals sign, for instance "B0=", so the
        // unit's page carries the field without a value.
        SimulatedUnit unit({.address = address.toStdString(),
                            .kind = kind.toStdString(),
                            .settings = {octet.toStdString() + "="}});
        QVERIFY(unit.Ready());
        MainFormFixture window;
        QVERIFY(window.Connect(address));
        // The gap does not disturb the read-out: the connection succeeds without a message, and
        // only the write is refused.
        QVERIFY(window.messages.Texts().isEmpty());
        window.Find<QLineEdit>("DHCPNameEdit")->setText(QStringLiteral("edited"));
        Press(window, "ApplyButton");
        // The message ends with the name of the value that is absent, so the operator or a
        // supporter can tell which one the unit left out.
        QCOMPARE(window.messages.Texts(),
                 QStringList{NotWritten("блок не сообщил свой адрес, маску и шлюз (нет значения ") +
                             octet + QLatin1Char(')')});
        QCOMPARE(window.messages.Shown().constFirst().kind, vel::gui::MessageKind::Message);
        QVERIFY(window.form->IsConnected());
        QCOMPARE(window.Text("DHCPNameEdit"), QStringLiteral("edited"));
        QTest::qWait(300);
        QVERIFY(Posts(unit).isEmpty());
    }

    void pageWithoutTheUnitsFieldsIsNotWritten_data()
    {
        QTest::addColumn<QByteArray>("page");
        const UnitKind kind = UnitKind::Terminal;
        // Three ways for a reply to arrive as a page and yet bring no usable fields: its length
        // ends too early, its body is compressed unasked, or it is another page altogether.
        QTest::newRow("cut short by its length")
            << QByteArray::fromStdString(CutShortByContentLength(kind));
        QTest::newRow("gzip nobody asked for") << QByteArray::fromStdString(UnaskedGzipBody());
        QTest::newRow("maintenance page") << QByteArray::fromStdString(MaintenancePage());
    }

    // A page on which the unit's fields are missing reads as empty values; the window must not
    // write zeros from it.
    void pageWithoutTheUnitsFieldsIsNotWritten()
    {
        QFETCH(QByteArray, page);
        const QString address = NextAddress();
        // A scripted server takes the place of the simulated unit because the reply itself has to
        // be wrong, not just a value in it.
        const ScriptedHttpServer unit(address.toStdString(), 65480,
                                      UnitReplies(page.toStdString(), UnitKind::Terminal));
        QVERIFY(unit.Bound());
        MainFormFixture window;
        // Connecting is expected to succeed even with such a page, so the check before the write
        // is what protects the unit.
        QVERIFY(window.Connect(address));
        window.Find<QLineEdit>("SNMPLocEdit")->setText(QStringLiteral("edited"));
        Press(window, "ApplyButton");
        // The same message is expected for the three pages; it names B0 as the value that was not
        // reported.
        QCOMPARE(
            window.messages.Texts(),
            QStringList{NotWritten("блок не сообщил свой адрес, маску и шлюз (нет значения B0)")});
        QVERIFY(window.form->IsConnected());
        QCOMPARE(window.Text("SNMPLocEdit"), QStringLiteral("edited"));
        QTest::qWait(300);
        // For the scripted server Posts() gives a number, while for the simulated unit it gives
        // the list of bodies.
        QCOMPARE(Posts(unit), 0);
    }

    // After a write that failed the operator's edits are still there and can be written again;
    // after a refused password the password dialog is offered.
    void failedWriteKeepsTheEdits_data()
    {
        QTest::addColumn<bool>("passwordRefused");
        QTest::newRow("unit gone") << false;
        QTest::newRow("password refused") << true;
    }

    // Makes a first write fail in one of two ways, checks that nothing was lost, removes the cause
    // and writes again with the same edits.
    void failedWriteKeepsTheEdits()
    {
        QFETCH(bool, passwordRefused);
        const QString address = NextAddress();
        // Held by pointer, because one of the rows has to replace the unit by a new one at the
        // same address in the middle of the test.
        auto unit = std::make_unique<SimulatedUnit>(
            SimulatedUnit::Options{.address = address.toStdString()});
        QVERIFY(unit->Ready());
        MainFormFixture window;
        QVERIFY(window.Connect(address));
        // The wrong password is entered through the menu's first action after connecting, so the
        // read-out succeeds and the refusal comes with the write. In the other row the unit simply
        // stops answering.
        if (passwordRefused) {
            window.dialog.next.push_back(QStringLiteral("wrong123"));
            window.form->actions().constFirst()->trigger();
        } else {
            unit->Stop();
        }
        window.Find<QLineEdit>("DHCPNameEdit")->setText(QStringLiteral("edited_1"));
        window.Find<QLineEdit>("NewDNSEdit")->setText(QStringLiteral("8.8.4.4"));
        // The right password, for the dialog offered after the refusal.
        window.dialog.next.push_back(QStringLiteral("secret12"));
        Press(window, "ApplyButton");
        // The press returns before the outcome is known, so the test waits for the message;
        // exactly one is expected.
        QTRY_COMPARE_WITH_TIMEOUT(window.messages.Shown().size(), 1, kWaitMs);
        QCOMPARE(window.messages.Texts().constFirst(),
                 passwordRefused ? QStringLiteral("Настройки не записаны: Ошибка авторизации")
                                 : QStringLiteral("Настройки не записаны: Нет ответа от ВЕЛ IP"));
        vel::gui::TMainForm& form = *window.form;
        // A failed write must leave the window connected: writing again stays possible, and the
        // search stays blocked.
        QVERIFY(form.IsConnected());
        QVERIFY(window.Find<QPushButton>("ApplyButton")->isEnabled());
        QVERIFY(!window.Find<QPushButton>("DiscoverButton")->isEnabled());
        QCOMPARE(window.Text("DHCPNameEdit"), QStringLiteral("edited_1"));
        QCOMPARE(window.Text("NewDNSEdit"), QStringLiteral("8.8.4.4"));
        // The dialog must have been offered with this reason after a refusal, and must not have
        // been after a silent unit, where another password would not help.
        QCOMPARE(window.dialog.Reasons().contains(QStringLiteral("Ошибка авторизации")),
                 passwordRefused);

        // The unit comes back at the same address, so the window can go on with its old connection
        // and need not read out again, which would overwrite the edits.
        if (!passwordRefused) {
            unit = std::make_unique<SimulatedUnit>(
                SimulatedUnit::Options{.address = address.toStdString()});
            QVERIFY(unit->Ready());
        }
        Press(window, "ApplyButton");
        QTRY_COMPARE_WITH_TIMEOUT(Posts(*unit).size(), 1, kWaitMs);
        const QByteArray body = Posts(*unit).constLast();
        // The underscore is sent percent-encoded, so "edited_1" becomes "edited%5F1", and the one
        // name field is written under two keys.
        QVERIFY(body.contains("&S98=edited%5F1&S444=edited%5F1&"));
        QVERIFY(body.contains("&B64=8&B65=8&B66=4&B67=4&"));
        // Gives a late message time to appear. The count must still be 1, the message of the first
        // attempt, since the second one succeeded.
        QTest::qWait(200);
        QCOMPARE(window.messages.Shown().size(), 1);
    }

    // Whatever unit was shown before, the same unit leaves "Отключиться" in the same state,
    // and a location that disables it is in sight.
    void disconnectStateDependsOnTheUnitOnly()
    {
        const QString withLocation = NextAddress();
        const QString withoutLocation = NextAddress();
        SimulatedUnit first({.address = withLocation.toStdString()});
        // "S462=" makes this unit report an empty location, which the window treats as invalid.
        SimulatedUnit second({.address = withoutLocation.toStdString(), .settings = {"S462="}});
        QVERIFY(first.Ready() && second.Ready());

        // Two windows end at the same unit by different ways: this one goes there directly, the
        // other one shows a unit with a good location first. A state left over from the first unit
        // would make them differ in the loop below.
        MainFormFixture fresh;
        QVERIFY(fresh.Connect(withoutLocation));
        MainFormFixture after;
        QVERIFY(after.Connect(withLocation));
        QVERIFY(after.form->ConDisconButton()->isEnabled());
        // Disconnects the second window; the call is made directly, so it does not depend on the
        // click.
        after.form->ConDisconButtonClick();
        QVERIFY(after.Connect(withoutLocation));

        for (MainFormFixture* window : {&fresh, &after}) {
            QVERIFY(!window->form->ConDisconButton()->isEnabled());
            // The invalid location lies among the extended options, so these must have opened by
            // themselves; otherwise the operator would face a disabled button without a visible
            // reason.
            QVERIFY(window->Find<QCheckBox>("AdditSetCheckBox")->isChecked());
            QVERIFY(window->Find<QLineEdit>("SNMPLocEdit")->isVisibleTo(window->form.get()));
            QCOMPARE(window->Probe("SNMPLocEdit.colour"), QStringLiteral("invalid"));
        }
        // Closing the options does not hide the reason.
        after.Find<QCheckBox>("AdditSetCheckBox")->setChecked(false);
        // The box is checked again right after it was cleared, because the location is still
        // invalid.
        QVERIFY(after.Find<QCheckBox>("AdditSetCheckBox")->isChecked());
        // "Сбросить" gives the same state again.
        Press(after, "ResetButton");
        QVERIFY(!after.form->ConDisconButton()->isEnabled());
        // Correcting the location frees the button.
        after.Find<QLineEdit>("SNMPLocEdit")->setText(QStringLiteral("hall"));
        // The button follows the text at once, without a new read-out or a write.
        QVERIFY(after.form->ConDisconButton()->isEnabled());
        Press(after, "ConDisconButton");
        // Checked without a wait, since disconnecting has no reply to wait for.
        QVERIFY(!after.form->IsConnected());
    }

    // A fill that stops at the unit's address leaves the addressing choice as it was.
    void fillErrorKeepsTheAddressingChoice_data()
    {
        QTest::addColumn<bool>("staticBefore");
        QTest::newRow("fresh window") << false;
        QTest::newRow("after a unit with a static address") << true;
    }

    void fillErrorKeepsTheAddressingChoice()
    {
        QFETCH(bool, staticBefore);
        MainFormFixture window;
        auto* dhcp = window.Find<QRadioButton>("IpAddressDhcpRadio");
        auto* fixed = window.Find<QRadioButton>("IpAddressStaticRadio");
        // The unit lives only in this block. Connecting to it selects the static choice, and the
        // disconnect leaves that choice in the window for the second part.
        if (staticBefore) {
            const QString address = NextAddress();
            SimulatedUnit unit({.address = address.toStdString()});
            QVERIFY(unit.Ready());
            QVERIFY(window.Connect(address));
            window.form->ConDisconButtonClick();
        }
        const bool dhcpBefore = dhcp->isChecked();
        const bool fixedBefore = fixed->isChecked();
        // Makes sure that the starting point is the one the row asks for; without it the
        // comparisons at the end could hold for the wrong reason.
        QCOMPARE(fixedBefore, staticBefore);
        const QString address = NextAddress();
        // 300 does not fit into an octet, so the fill stops while it puts the address together,
        // before it has come to the addressing choice.
        SimulatedUnit broken({.address = address.toStdString(), .settings = {"B0=300"}});
        QVERIFY(broken.Ready());
        QVERIFY(window.ConnectFails(address));
        QCOMPARE(window.messages.Texts().constLast(),
                 QStringLiteral("SplitBytes: Неправильный IP-адрес!"));
        // Both buttons are compared with their earlier state, so a change that leaves neither of
        // them checked would be noticed too.
        QCOMPARE(dhcp->isChecked(), dhcpBefore);
        QCOMPARE(fixed->isChecked(), fixedBefore);
    }

    // A second Return, or press, while a read-out runs starts nothing.
    void oneReadOutForADoubleReturn()
    {
        const QString address = NextAddress(); // nobody there: each read-out tells once
        MainFormFixture window;
        window.form->IPAddressEdit()->setText(address);
        // The three presses follow one another without a return to the event loop, so the first
        // read-out cannot have ended when the second and third arrive.
        QTest::keyClick(window.form->IPAddressEdit(), Qt::Key_Return);
        QTest::keyClick(window.form->IPAddressEdit(), Qt::Key_Return);
        QTest::mouseClick(window.form->ConDisconButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(window.messages.Shown().size(), 1, kWaitMs);
        // Leaves time for the message of a second read-out; with one message per failed attempt,
        // the list shows how many ran.
        QTest::qWait(500);
        QCOMPARE(window.messages.Texts(), QStringList{QStringLiteral("Нет ответа от ВЕЛ IP")});
        // Once it has ended, a press reads again.
        QTest::keyClick(window.form->IPAddressEdit(), Qt::Key_Return);
        // The second message proves that the block was lifted when the first read-out ended, even
        // though it ended in failure.
        QTRY_COMPARE_WITH_TIMEOUT(window.messages.Shown().size(), 2, kWaitMs);
    }

    // Closing during a write that fails: the window says it waits, then tells the failure,
    // and only then ends.
    void closingDuringAFailingWriteTellsTheFailure()
    {
        const QString address = NextAddress();
        auto unit = std::make_unique<SimulatedUnit>(
            SimulatedUnit::Options{.address = address.toStdString()});
        QVERIFY(unit->Ready());
        MainFormFixture window;
        QVERIFY(window.Connect(address));
        // The unit must be gone before the next server is created, because that one binds to the
        // same address.
        unit.reset();
        // The same address now takes its time and then refuses the password.
        LoopbackHttpServer slowUnit(address.toStdString(), 65480, [](httplib::Server& server) {
            server.Post("/setup.cgi", [](const httplib::Request&, httplib::Response& response) {
                // Keeps the write open long enough for both close() calls below to fall inside it.
                std::this_thread::sleep_for(std::chrono::milliseconds(800));
                response.status = 401;
            });
        });
        QVERIFY(slowUnit.Bound());
        vel::gui::TMainForm& form = *window.form;
        form.show();
        // -1 stands for "Closed was not emitted", which keeps that case apart from a window that
        // closed before any message (0).
        int messagesWhenClosed = -1;
        // The count is taken at the moment of the signal. Looking at the messages after the window
        // has gone could not tell which of the two came first.
        connect(&form, &vel::gui::TMainForm::Closed, this,
                [&] { messagesWhenClosed = static_cast<int>(window.messages.Shown().size()); });
        Press(window, "ApplyButton");
        // close() returns false when the window declines the close event; here it is put off until
        // the unit has answered.
        QVERIFY(!form.close());
        QCOMPARE(window.StatusMessage(),
                 QStringLiteral("Настройки записываются: программа закроется, когда блок ответит"));
        QVERIFY(!form.close()); // a second close changes nothing
        // The form hides by itself once the reply is in, without another close() from the test.
        QTRY_VERIFY_WITH_TIMEOUT(form.isHidden(), kWaitMs);
        QCOMPARE(window.messages.Texts(),
                 QStringList{QStringLiteral("Настройки не записаны: Ошибка авторизации")});
        // One message had already been shown when the window closed, so the operator saw the
        // failure first.
        QCOMPARE(messagesWhenClosed, 1);
        // No password dialog on the way out.
        QVERIFY(window.dialog.Reasons().isEmpty());
    }

private:
    QTemporaryDir m_workDir;
};

} // namespace vel::test

QTEST_MAIN(vel::test::MainFormOperatorTests)

#include "main_form_operator_tests.moc"
