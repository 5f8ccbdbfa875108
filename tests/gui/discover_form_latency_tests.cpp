#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <memory>

#include <time.h>

#include "gui/discover_form.h"
#include "gui/main_form.h"
#include "gui/main_form_fixture.h"
#include "support/lab_support.h"
#include "support/netns_guard.h"
#include "support/simulated_unit.h"

using vel::gui::TDiscoverForm;
using vel::gui::TMainForm;

namespace {

// The window never stops reacting long enough for an operator to notice while a crowded LAN
// answers. The goal of one frame at 60 per second (16 ms) is a figure of the release build:
// scripts/measure-figures.sh reports it.
constexpr double kNoticeableMs = 200;
// Under AddressSanitizer every allocation of the painting is slow, which says nothing about the
// window: there only the listing is checked.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEL_ADDRESS_SANITIZER
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(VEL_ADDRESS_SANITIZER)
constexpr bool kBusyBoundApplies = false;
#else
constexpr bool kBusyBoundApplies = true;
#endif
constexpr int kSearches = 3;

// The processor time the calling thread has used, in milliseconds.
double ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Ticks every millisecond on the GUI thread. The longest gap between two ticks is the longest
// time the window could not react; the processor time the thread used within a gap tells the
// window's own work apart from time the machine gave to other processes.
class BusyProbe {
public:
    BusyProbe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const double cpu = ThreadCpuMs();
            m_longestGapMs = std::max(m_longestGapMs, m_clock.restart());
            m_mostCpuMs = std::max(m_mostCpuMs, cpu - m_lastCpuMs);
            m_lastCpuMs = cpu;
        });
        m_lastCpuMs = ThreadCpuMs();
        m_clock.start();
        m_timer.start();
    }
    [[nodiscard]] qint64 LongestGapMs() const { return m_longestGapMs; }
    [[nodiscard]] double MostCpuInGapMs() const { return m_mostCpuMs; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longestGapMs = 0;
    double m_lastCpuMs = 0;
    double m_mostCpuMs = 0;
};

// Waits in a real event loop, as the application runs: QTRY_* waits sleep between passes,
// which the probe would count as busy time.
bool WaitInEventLoop(const std::function<bool()>& done, int timeoutMs)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) {
            loop.quit();
        }
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    poll.start(1);
    loop.exec();
    return done();
}

} // namespace

// A search on a LAN of many units, all answering at once.
class DiscoverFormLatencyTests : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void crowdedSearchKeepsWindowResponsive();
};

void DiscoverFormLatencyTests::crowdedSearchKeepsWindowResponsive()
{
    if (const std::string refusal = vel::test::ForeignInterfaceRefusal(); !refusal.empty()) {
        QFAIL(refusal.c_str());
    }
    const auto lab = vel::test::LoadLabEnv("VEL_LAB_ENV");
    QVERIFY2(lab.has_value(), "VEL_LAB_ENV names the state file of a lab");
    const auto unitCount = static_cast<int>(lab->unitAddresses.size());
    // At normal priority: on a loaded machine, units at the lowest one did not get to send all
    // their answers within a search. The window's own busy time is its thread's processor
    // time, which the units' work does not add to.
    const vel::test::SimulatedUnit units({.kind = "",
                                          .password = "Pa55word",
                                          .args = {"--all-addresses", "--discovery", "ucast"},
                                          .netns = lab->unitNamespaces.front(),
                                          .postLog = false},
                                         std::chrono::seconds(60));
    QVERIFY2(units.Ready(), ("velsim not ready: " + units.Output()).c_str());

    vel::test::MainFormFixture fixture(std::nullopt);
    vel::gui::TMainForm& main = *fixture.form;
    vel::gui::TDiscoverForm discover(main);
    auto* list = discover.findChild<QTreeWidget*>(QStringLiteral("DevicesListView"));
    auto* timer = discover.findChild<QTimer*>(QStringLiteral("Timer1"));
    discover.show();
    QTest::qWait(200);

    QElapsedTimer clock;
    qint64 lastRowMs = -1;
    QObject::connect(list->model(), &QAbstractItemModel::rowsInserted, &discover,
                     [&] { lastRowMs = clock.elapsed(); });
    for (int search = 1; search <= kSearches; ++search) {
        const BusyProbe probe;
        clock.start();
        QTest::mouseClick(discover.findChild<QPushButton*>(QStringLiteral("DiscoButton")),
                          Qt::LeftButton);
        QVERIFY(WaitInEventLoop(
            [&] { return !timer->isActive() && discover.DiscoveryThread() == nullptr; }, 10000));
        qInfo("search %d: %d of %d units listed, the last after %lld ms; ended after %lld ms; "
              "longest gap between two events %lld ms; most processor time used within one gap "
              "%.1f ms",
              search, list->topLevelItemCount(), unitCount, lastRowMs, clock.elapsed(),
              probe.LongestGapMs(), probe.MostCpuInGapMs());
        QCOMPARE(list->topLevelItemCount(), unitCount);
        // Each search after the first also empties a full list.
        QVERIFY2(!kBusyBoundApplies || probe.MostCpuInGapMs() < kNoticeableMs,
                 qPrintable(QStringLiteral("busy %1 ms").arg(probe.MostCpuInGapMs())));
    }
}

QTEST_MAIN(DiscoverFormLatencyTests)
#include "discover_form_latency_tests.moc"
