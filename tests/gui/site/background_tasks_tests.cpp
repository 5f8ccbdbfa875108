// What a long job takes from BackgroundTasks: one task stopped of several, values reported on
// the way, and an end that leaves nothing behind.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>

#include <atomic>
#include <chrono>
#include <memory>
#include <numeric>
#include <stop_token>
#include <thread>
#include <vector>

#include "gui/background_tasks.h"

namespace vel::gui {
namespace {

using namespace std::chrono_literals;

// A task that waits for its stop request gives up after this.
constexpr auto kTaskBound = 10s;
// Half of kTaskBound, so a task that never got its stop request fails the wait instead of ending
// by itself within it. The QTRY macros return once the condition holds, so a passing run doesn't
// spend this time.
constexpr int kEndWaitMs = 5000;
// How long nothing more may arrive.
constexpr int kQuietMs = 200;

// Waits for the stop request, at most `bound`; true when it came.
bool WaitForStop(const std::stop_token& stop, std::chrono::milliseconds bound = kTaskBound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!stop.stop_requested() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    // Asks the token again, because the loop may have ended on the deadline: false means the bound
    // ran out with no request.
    return stop.stop_requested();
}

// Waits for a flag set on a task's thread without running the event loop.
bool WaitForFlag(const std::atomic<bool>& flag)
{
    const auto deadline = std::chrono::steady_clock::now() + kTaskBound;
    while (!flag && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    return flag;
}

} // namespace

class BackgroundTasksTests : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Both positions crossed with both ways of starting a task, so neither start order nor the
    // reporting variant can hide a stop that reaches the wrong task.
    void stopsOnlyTheTaskAsked_data()
    {
        QTest::addColumn<int>("stopped");
        QTest::addColumn<bool>("withReports");
        QTest::newRow("first, plain") << 0 << false;
        QTest::newRow("second, plain") << 1 << false;
        QTest::newRow("first, with reports") << 0 << true;
        QTest::newRow("second, with reports") << 1 << true;
    }

    void stopsOnlyTheTaskAsked()
    {
        QFETCH(int, stopped);
        QFETCH(bool, withReports);
        BackgroundTasks tasks;
        QStringList ended;
        std::vector<TaskHandle> handles;
        for (int task = 0; task < 2; ++task) {
            // Captures the index by value, since the loop variable changes; the text tells a stop
            // from a timeout, as in "0 stopped" or "0 ran out".
            const auto callback = [&ended, task](bool sawStop) {
                ended.append(QStringLiteral("%1 %2").arg(task).arg(
                    sawStop ? QStringLiteral("stopped") : QStringLiteral("ran out")));
            };
            if (withReports) {
                handles.push_back(tasks.RunWithReports<int>(
                    [](std::stop_token stop, const Report<int>&) { return WaitForStop(stop); },
                    [](const int&) {}, callback));
            } else {
                handles.push_back(tasks.RunThenCallback(
                    [](std::stop_token stop) { return WaitForStop(stop); }, callback));
            }
        }
        // With two tasks this gives the other index: 0 becomes 1 and 1 becomes 0.
        const int other = 1 - stopped;
        handles[static_cast<std::size_t>(stopped)].RequestStop();
        const QStringList first = {QStringLiteral("%1 stopped").arg(stopped)};
        QTRY_COMPARE_WITH_TIMEOUT(ended, first, kEndWaitMs);
        // Keeps the event loop running, so a wrong end of the other task would still be delivered
        // and show up in the list.
        QTest::qWait(kQuietMs);
        QCOMPARE(ended, first);
        QCOMPARE(tasks.Running(), 1);
        QVERIFY(!handles[static_cast<std::size_t>(other)].StopRequested());

        handles[static_cast<std::size_t>(other)].RequestStop();
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 2, kEndWaitMs);
        QCOMPARE(ended.last(), QStringLiteral("%1 stopped").arg(other));
        QCOMPARE(tasks.Running(), 0);
    }

    void reportsArriveInOrderBeforeTheEnd_data()
    {
        QTest::addColumn<bool>("stopHalfway");
        QTest::newRow("runs to its end") << false;
        // What a stopped task still reports arrives too: the rows of the reads it cut.
        QTest::newRow("stopped halfway") << true;
    }

    void reportsArriveInOrderBeforeTheEnd()
    {
        QFETCH(bool, stopHalfway);
        constexpr int kReports = 500;
        BackgroundTasks tasks;
        // The task's lambda captures none of these locals; the two callbacks alone change them, so
        // they need no lock as long as both run on the test's thread, which onGuiThread checks for
        // the values.
        std::vector<int> seen;
        bool onGuiThread = true;
        int seenAtEnd = -1;
        int result = -1;
        TaskHandle handle = tasks.RunWithReports<int>(
            [stopHalfway](std::stop_token stop, const Report<int>& report) {
                for (int i = 0; i < kReports; ++i) {
                    // At i = 250 the values 0 to 249 are out and the task pauses. After the stop
                    // it goes on with 250 to 499, so both data rows expect 500. Without a stop it
                    // returns -1, which never matches the awaited result.
                    if (stopHalfway && i == kReports / 2 && !WaitForStop(stop))
                        return -1;
                    report(i);
                }
                return kReports;
            },
            [&](const int& value) {
                onGuiThread = onGuiThread &&
                              QThread::currentThread() == QCoreApplication::instance()->thread();
                seen.push_back(value);
            },
            [&](int count) {
                // Taken when the end arrives: a value delivered later would leave this below 500
                // even if the full list came out right.
                seenAtEnd = static_cast<int>(seen.size());
                result = count;
            });
        if (stopHalfway) {
            // The paused task can't report past 250, so this count holds still until the stop is
            // requested.
            QTRY_COMPARE_WITH_TIMEOUT(static_cast<int>(seen.size()), kReports / 2, kEndWaitMs);
            handle.RequestStop();
        }
        QTRY_COMPARE_WITH_TIMEOUT(result, kReports, kEndWaitMs);
        std::vector<int> expected(kReports);
        std::iota(expected.begin(), expected.end(), 0);
        QVERIFY(seen == expected);
        QCOMPARE(seenAtEnd, kReports);
        QVERIFY(onGuiThread);
    }

    void nothingArrivesAfterTheObjectIsGone()
    {
        auto tasks = std::make_unique<BackgroundTasks>();
        std::atomic<bool> reported{false};
        int delivered = 0;
        bool ended = false;
        tasks->RunWithReports<int>(
            [&reported](std::stop_token stop, const Report<int>& report) {
                report(1);
                // Set only after report(1) has returned, so seeing the flag means the first value
                // was already handed over.
                reported = true;
                WaitForStop(stop);
                // Made after the stop request that the destruction brings, so this value must be
                // dropped as well.
                report(2);
                return 0;
            },
            [&delivered](const int&) { ++delivered; }, [&ended](int) { ended = true; });
        // No event loop runs meanwhile, so the first value is still on its way.
        QVERIFY(WaitForFlag(reported));
        tasks.reset();
        // Runs the event loop after the destruction; anything left queued would reach the
        // callbacks here.
        QTest::qWait(kQuietMs);
        QCOMPARE(delivered, 0);
        QVERIFY(!ended);
    }

    void destroyingMidTaskStopsAndWaits()
    {
        auto tasks = std::make_unique<BackgroundTasks>();
        std::atomic<bool> started{false};
        std::atomic<bool> sawStop{false};
        std::atomic<bool> ended{false};
        tasks->RunWithReports<int>(
            [&](std::stop_token stop, const Report<int>& report) {
                started = true;
                sawStop = WaitForStop(stop);
                // Still busy a little after the stop: the destructor must wait for this.
                std::this_thread::sleep_for(100ms);
                report(0);
                // The task's last step before returning, so finding it true right after the reset
                // shows that the destructor waited.
                ended = true;
                return 0;
            },
            [](const int&) {}, [](int) {});
        // Without this wait the object could be destroyed before the task had begun, and the test
        // would not cover a running one.
        QVERIFY(WaitForFlag(started));
        QElapsedTimer elapsed;
        elapsed.start();
        tasks.reset();
        QVERIFY(ended);
        QVERIFY(sawStop);
        // The limit is 10000 / 2 = 5000 ms: ample for the 100 ms of extra work, yet too short for
        // a task that sat out its full bound.
        QVERIFY(elapsed.elapsed() < std::chrono::milliseconds(kTaskBound).count() / 2);
    }
};

} // namespace vel::gui

QTEST_GUILESS_MAIN(vel::gui::BackgroundTasksTests)

#include "background_tasks_tests.moc"
