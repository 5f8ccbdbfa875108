#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "gui/device_handover.h"

using vel::TCEVELDevice;
using vel::discoverunit::DeviceHandover;

namespace {

TCEVELDevice Record(int number)
{
    return {"00:00:00:00:00:01", std::to_string(number), "", "00.00", ""};
}

} // namespace

// The hand-over between a listening thread and the GUI thread, with a plain thread standing
// in for the listener.
class DeviceHandoverTests : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyRecordArrivesInOrder();
    void onePassLeavesTheRestForLater();
    void cancelReleasesTheListener();
};

void DeviceHandoverTests::everyRecordArrivesInOrder()
{
    constexpr int kRecords = 500;
    std::vector<std::string> served;
    DeviceHandover handover(
        [&](const TCEVELDevice& device) { served.push_back(device.IPAddress); });
    std::atomic<bool> done{false};
    std::thread listener([&] {
        for (int number = 0; number < kRecords; ++number) {
            handover.Deliver(Record(number));
        }
        done = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(done.load(), 10000);
    listener.join();
    QCOMPARE(served.size(), std::size_t{kRecords});
    for (int number = 0; number < kRecords; ++number) {
        QCOMPARE(served[static_cast<std::size_t>(number)], std::to_string(number));
    }
}

void DeviceHandoverTests::onePassLeavesTheRestForLater()
{
    int served = 0;
    DeviceHandover handover([&](const TCEVELDevice&) { ++served; });
    std::atomic<bool> stop{false};
    std::thread listener([&] {
        // Records keep coming as fast as they are taken, for as long as the test needs them.
        for (int number = 0; number < 1'000'000 && !stop; ++number) {
            handover.Deliver(Record(number));
        }
    });
    qint64 longestPassMs = 0;
    int mostInOnePass = 0;
    QElapsedTimer trying;
    trying.start();
    while (mostInOnePass < 2 && trying.elapsed() < 5000) {
        QElapsedTimer clock;
        clock.start();
        const int before = served;
        handover.ServePending();
        longestPassMs = std::max(longestPassMs, clock.elapsed());
        mostInOnePass = std::max(mostInOnePass, served - before);
    }
    stop = true;
    handover.Cancel();
    listener.join();
    // A pass takes what follows in the same burst, and still ends while more is coming.
    QVERIFY2(mostInOnePass >= 2, qPrintable(QString::number(mostInOnePass)));
    QVERIFY2(longestPassMs < 1000,
             qPrintable(QStringLiteral("a pass took %1 ms").arg(longestPassMs)));
}

void DeviceHandoverTests::cancelReleasesTheListener()
{
    DeviceHandover handover([](const TCEVELDevice&) { QFAIL("nothing is served after Cancel"); });
    std::atomic<int> returned{0};
    std::thread listener([&] {
        // No event loop runs here meanwhile, so nobody serves this one.
        handover.Deliver(Record(1));
        ++returned;
        handover.Deliver(Record(2));
        ++returned;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    QCOMPARE(returned.load(), 0);
    handover.Cancel();
    listener.join();
    QCOMPARE(returned.load(), 2);
    QCoreApplication::processEvents();
}

QTEST_GUILESS_MAIN(DeviceHandoverTests)
#include "device_handover_tests.moc"
