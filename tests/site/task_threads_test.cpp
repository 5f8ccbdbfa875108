#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "site/task_threads.h"

namespace vel::site {
namespace {

using namespace std::chrono_literals;

TEST(RunOnThreads, RunsEveryTaskOnceWithAtMostJobsAtATime)
{
    for (const int jobs : {1, 3, 8, 300}) {
        SCOPED_TRACE(jobs);
        std::mutex mutex;
        std::multiset<std::size_t> ran;
        std::atomic<int> running{0};
        std::atomic<int> most{0};
        const std::size_t started = RunOnThreads(
            40, jobs,
            [&](std::size_t i) {
                const int now = ++running;
                for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);)
                    ;
                std::this_thread::sleep_for(1ms);
                --running;
                const std::lock_guard lock(mutex);
                ran.insert(i);
            },
            [] { return true; });
        EXPECT_EQ(started, 40u);
        EXPECT_EQ(ran.size(), 40u);
        for (std::size_t i = 0; i < 40; ++i)
            EXPECT_EQ(ran.count(i), 1u) << i;
        EXPECT_LE(most.load(), std::min(jobs, 40));
    }
}

TEST(RunOnThreads, StartsNothingAfterTheStopAndWaitsForWhatRuns)
{
    std::atomic<bool> stop{false};
    std::atomic<int> finished{0};
    std::mutex mutex;
    std::set<std::size_t> ran;
    const std::size_t started = RunOnThreads(
        100, 4,
        [&](std::size_t i) {
            if (i == 9)
                stop = true;
            std::this_thread::sleep_for(2ms);
            ++finished;
            const std::lock_guard lock(mutex);
            ran.insert(i);
        },
        [&] { return !stop.load(); });
    EXPECT_GE(started, 10u);
    EXPECT_LE(started, 13u); // the three other workers may each have taken one more
    EXPECT_EQ(finished.load(), static_cast<int>(started));
    // The tasks started are the first ones, by index.
    EXPECT_EQ(*ran.rbegin(), started - 1);
    EXPECT_EQ(ran.size(), started);
}

#ifdef __linux__
// A window's job lowers its thread; the job's threads run below the normal priority too.
TEST(RunOnThreads, RunsAtTheCallersLoweredPriority)
{
    int normal = 0;
    std::vector<int> seen(4);
    std::thread caller([&] {
        normal = ThreadPriority();
        LowerThreadPriority();
        RunOnThreads(
            seen.size(), 2, [&](std::size_t i) { seen[i] = ThreadPriority(); },
            [] { return true; });
    });
    caller.join();
    for (const int priority : seen)
        EXPECT_GT(priority, normal);
    // The thread that lowered itself alone: this one keeps its priority.
    EXPECT_EQ(ThreadPriority(), normal);
}
#endif

} // namespace
} // namespace vel::site
