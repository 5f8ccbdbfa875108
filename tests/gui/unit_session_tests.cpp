// The main window's unit session without its window: a read-out against a simulated unit and
// what it hands back, writes and their count, the close that waits for the writes under way,
// and a session that goes away during a read-out. Units serve on 127.0.75.x.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QTest>
#include <QThread>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/device_result.h"
#include "core/form_body.h"
#include "core/settings_list.h"
#include "gui/unit_session.h"
#include "support/loopback_http_server.h"
#include "support/simulated_unit.h"

namespace vel::test {
namespace {

using core::DeviceResult;

// Read-outs of units that are not there try two ports, each within a few seconds.
constexpr int kWaitMs = 15'000;
constexpr char kPassword[] = "secret12";

std::string Address(int host)
{
    return "127.0.75." + std::to_string(host);
}

// Each unit of the suite gets an address of its own.
std::string NextAddress()
{
    static int host = 10;
    return Address(host++);
}

std::string BasicAuthorization(const std::string& password)
{
    return "Basic " + QByteArray::fromStdString(":" + password).toBase64().toStdString();
}

// Every outcome a session hands back, with what the session and the thread were when it did.
struct Outcomes {
    std::vector<device::ReadResult> reads;
    std::vector<device::WriteResult> writes;
    std::vector<int> writesRunningAtEnd;
    std::vector<bool> closeAfterWriteAtEnd;
    bool allOnGuiThread = true;

    void Watch(gui::UnitSession& session, QObject& context)
    {
        QObject::connect(&session, &gui::UnitSession::readEnded, &context,
                         [this](const device::ReadResult& result) {
                             allOnGuiThread &= QThread::currentThread() == qApp->thread();
                             reads.push_back(result);
                         });
        QObject::connect(&session, &gui::UnitSession::writeEnded, &context,
                         [this, &session](const device::WriteResult& result) {
                             allOnGuiThread &= QThread::currentThread() == qApp->thread();
                             writes.push_back(result);
                             writesRunningAtEnd.push_back(session.WritesRunning());
                             closeAfterWriteAtEnd.push_back(session.CloseAfterWrite());
                         });
    }
};

} // namespace

class UnitSessionTests : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A read-out that succeeds becomes the read list; one that fails hands back why and leaves
    // the read list of the unit read before.
    void readOutHandsBackTheUnitsSettings_data()
    {
        QTest::addColumn<bool>("secondUnitThere");
        QTest::addColumn<QByteArray>("secondPassword");
        QTest::addColumn<int>("secondCode");
        QTest::addColumn<QString>("secondMessage");
        QTest::newRow("password refused")
            << true << QByteArray("wrong123") << static_cast<int>(DeviceResult::AuthRefused)
            << QStringLiteral("Ошибка авторизации");
        QTest::newRow("no unit") << false << QByteArray(kPassword)
                                 << static_cast<int>(DeviceResult::NoConnection)
                                 << QStringLiteral("Нет ответа от ВЕЛ IP");
    }

    void readOutHandsBackTheUnitsSettings()
    {
        QFETCH(bool, secondUnitThere);
        QFETCH(QByteArray, secondPassword);
        QFETCH(int, secondCode);
        QFETCH(QString, secondMessage);
        const std::string first = NextAddress();
        const std::string second = NextAddress();
        SimulatedUnit firstUnit({.address = first, .settings = {"S98=session1", "S462=room7"}});
        QVERIFY2(firstUnit.Ready(), firstUnit.Output().c_str());
        std::optional<SimulatedUnit> secondUnit;
        if (secondUnitThere) {
            secondUnit.emplace(SimulatedUnit::Options{.address = second});
            QVERIFY2(secondUnit->Ready(), secondUnit->Output().c_str());
        }
        QObject context;
        gui::UnitSession session;
        Outcomes outcomes;
        outcomes.Watch(session, context);

        session.StartRead(first, kPassword);
        QCOMPARE(session.Address(), first);
        QVERIFY(session.ReadList().Empty());
        QTRY_COMPARE_WITH_TIMEOUT(outcomes.reads.size(), std::size_t{1}, kWaitMs);
        const device::ReadResult read = outcomes.reads.front();
        QCOMPARE(read.code, DeviceResult::Ok);
        QVERIFY(read.message.empty());
        QCOMPARE(session.ReadList(), read.settings);
        QCOMPARE(session.ReadList().Value("S98"), std::string("session1"));
        QCOMPARE(session.ReadList().Value("S462"), std::string("room7"));

        session.StartRead(second, secondPassword.toStdString());
        QCOMPARE(session.Address(), second);
        QTRY_COMPARE_WITH_TIMEOUT(outcomes.reads.size(), std::size_t{2}, kWaitMs);
        const device::ReadResult& failed = outcomes.reads.back();
        QCOMPARE(static_cast<int>(failed.code), secondCode);
        QCOMPARE(QString::fromStdString(failed.message), secondMessage);
        QVERIFY(failed.settings.Empty());
        QCOMPARE(session.ReadList(), read.settings);
        QVERIFY(outcomes.allOnGuiThread);

        session.ClearReadList();
        QVERIFY(session.ReadList().Empty());
    }

    // Writes count from the call, before they start; a close asked for meanwhile is told to the
    // window with the last write's end, once none is left running. The unit gets each list
    // whole, with the password.
    void closeWaitsForTheWritesUnderWay()
    {
        const std::string address = NextAddress();
        std::mutex bodyMutex;
        std::vector<std::string> bodies;
        std::vector<std::string> authorizations;
        LoopbackHttpServer slowUnit(address, 65480, [&](httplib::Server& server) {
            server.Post("/setup.cgi",
                        [&](const httplib::Request& request, httplib::Response& response) {
                            std::this_thread::sleep_for(std::chrono::milliseconds(800));
                            const std::lock_guard lock(bodyMutex);
                            bodies.push_back(request.body);
                            authorizations.push_back(request.get_header_value("Authorization"));
                            response.set_content("<html>OK</html>", "text/html");
                        });
        });
        QVERIFY(slowUnit.Bound());
        QObject context;
        gui::UnitSession session;
        Outcomes outcomes;
        outcomes.Watch(session, context);
        const core::SettingsList firstList({"L=uiradvanced.html", "S98=first1", "P1=secret12"});
        const core::SettingsList secondList({"L=uiradvanced.html", "S98=second2", "P1=secret12"});

        QElapsedTimer elapsed;
        elapsed.start();
        session.StartWrite(address, firstList, kPassword);
        QCOMPARE(session.WritesRunning(), 1);
        session.StartWrite(address, secondList, kPassword);
        QCOMPARE(session.WritesRunning(), 2);
        QCOMPARE(session.ApplyList(), secondList);
        QCOMPARE(session.ApplyAddress(), address);
        QVERIFY(!session.CloseAfterWrite());
        QVERIFY(session.RequestCloseAfterWrite());
        QVERIFY(!session.RequestCloseAfterWrite());
        QVERIFY(session.CloseAfterWrite());

        QTRY_COMPARE_WITH_TIMEOUT(outcomes.writes.size(), std::size_t{2}, kWaitMs);
        QVERIFY2(elapsed.elapsed() >= 700, qPrintable(QString::number(elapsed.elapsed())));
        for (const device::WriteResult& result : outcomes.writes) {
            QCOMPARE(result.code, DeviceResult::Ok);
            QVERIFY(result.message.empty());
        }
        QCOMPARE(outcomes.writesRunningAtEnd, (std::vector<int>{1, 0}));
        QCOMPARE(outcomes.closeAfterWriteAtEnd, (std::vector<bool>{true, true}));
        QCOMPARE(session.WritesRunning(), 0);
        QVERIFY(outcomes.allOnGuiThread);
        const std::lock_guard lock(bodyMutex);
        QCOMPARE(bodies.size(), std::size_t{2});
        // The two ran side by side, so either may have arrived first.
        const std::vector<std::string> expected{core::BuildFormBody(firstList),
                                                core::BuildFormBody(secondList)};
        QVERIFY2(bodies == expected ||
                     bodies == (std::vector<std::string>{expected[1], expected[0]}),
                 (bodies[0] + " | " + bodies[1] + " | " + expected[0]).c_str());
        for (const std::string& authorization : authorizations)
            QCOMPARE(authorization, BasicAuthorization(kPassword));
    }

    // A session going away stops its read-out at once and hands nothing back; the unit is
    // asked for nothing more.
    void goingAwayStopsAReadOut()
    {
        const std::string address = NextAddress();
        std::atomic<bool> pageAsked{false};
        LoopbackHttpServer slowUnit(
            address, 65480,
            UnitPages(BasicAuthorization(kPassword), {{"/uiadvanced.html", "<html></html>"}},
                      [&](const std::string&) {
                          pageAsked = true;
                          std::this_thread::sleep_for(std::chrono::milliseconds(1500));
                      }));
        QVERIFY(slowUnit.Bound());
        QObject context;
        auto session = std::make_unique<gui::UnitSession>();
        Outcomes outcomes;
        outcomes.Watch(*session, context);
        session->StartRead(address, kPassword);
        QTRY_VERIFY_WITH_TIMEOUT(pageAsked.load(), 5000);
        QElapsedTimer elapsed;
        elapsed.start();
        session.reset();
        QVERIFY2(elapsed.elapsed() < 1000, qPrintable(QString::number(elapsed.elapsed())));
        QTest::qWait(2000);
        QVERIFY(outcomes.reads.empty());
        // Challenge and page request, and nothing after: the status page is never asked for.
        QCOMPARE(slowUnit.Requests().size(), std::size_t{2});
    }
};

} // namespace vel::test

QTEST_MAIN(vel::test::UnitSessionTests)
#include "unit_session_tests.moc"
