/*
 * Exercises a hand-over in which worker threads block in Deliver until a consumer thread has
 * served their record through ServePending. The wake-up callback given to the hand-over counts
 * into a Wakes object, which tells the consumer when a record is waiting. Deliver returns true for
 * a served record and false for one refused by Cancel. The tests call Cancel before joining a
 * worker that may still be blocked, because join would otherwise wait for a record nobody serves.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "discovery/blocking_handover.h"

namespace vel::discoverunit {
namespace {

using namespace std::chrono_literals;

// Counts wake-ups and lets the consumer wait for the next one, with a time limit.
class Wakes {
public:
    void Notify()
    {
        {
            // The count changes under the mutex, so a waiter cannot test it, miss the change and
            // then sleep through the notification.
            std::lock_guard lock(m_mutex);
            ++m_count;
        }
        m_changed.notify_all();
    }
    // The count is the total since construction, not the number of new wake-ups, so a wake-up that
    // came before the call satisfies it at once. False means the limit passed first.
    bool WaitForCount(int count, std::chrono::milliseconds limit)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, limit, [&] { return m_count >= count; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_count = 0;
};

TEST(BlockingHandover, DeliverReturnsOnlyAfterTheConsumerServedTheRecord)
{
    Wakes wakes;
    BlockingHandover<int> handover([&] { wakes.Notify(); });
    // Atomic because the test reads it while the worker still runs; served is a plain bool since
    // it is read only after join.
    std::atomic<bool> returned{false};
    bool served = false;
    std::thread worker([&] {
        served = handover.Deliver(42);
        returned = true;
    });

    ASSERT_TRUE(wakes.WaitForCount(1, 5s));
    // Gives a Deliver that wrongly returns early the time to set the flag before it is checked.
    std::this_thread::sleep_for(30ms);
    EXPECT_FALSE(returned) << "Deliver came back before its record was served";

    std::vector<int> got;
    EXPECT_EQ(handover.ServePending([&](const int& value) { got.push_back(value); }), 1u);
    worker.join();
    EXPECT_TRUE(returned);
    EXPECT_TRUE(served);
    EXPECT_EQ(got, std::vector<int>{42});
}

TEST(BlockingHandover, ServesEveryRecordInOrderOnTheConsumerThread)
{
    constexpr int kRecords = 2000;
    Wakes wakes;
    BlockingHandover<int> handover([&] { wakes.Notify(); });
    std::thread worker([&] {
        for (int i = 0; i < kRecords; ++i)
            handover.Deliver(i);
    });

    const auto consumer = std::this_thread::get_id();
    std::vector<int> got;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (got.size() < kRecords && std::chrono::steady_clock::now() < deadline) {
        // Waits for one wake-up more than the records already got. The 10 ms limit lets the loop
        // look at its deadline again even if no wake-up comes.
        wakes.WaitForCount(static_cast<int>(got.size()) + 1, 10ms);
        handover.ServePending([&](const int& value) {
            EXPECT_EQ(std::this_thread::get_id(), consumer);
            got.push_back(value);
        });
    }
    handover.Cancel(); // releases the worker should records have gone missing
    worker.join();
    ASSERT_EQ(got.size(), std::size_t{kRecords});
    for (int i = 0; i < kRecords; ++i)
        ASSERT_EQ(got[static_cast<std::size_t>(i)], i);
}

TEST(BlockingHandover, SeveralWorkersAreAllServed)
{
    constexpr int kWorkers = 4;
    constexpr int kEach = 250;
    BlockingHandover<int> handover([] {});
    std::atomic<int> servedCount{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        // The worker number is captured by value because the loop goes on changing w while the
        // threads run.
        workers.emplace_back([&, w] {
            for (int i = 0; i < kEach; ++i) {
                if (handover.Deliver(w * kEach + i))
                    ++servedCount;
            }
        });
    }
    long sum = 0;
    int handled = 0;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (handled < kWorkers * kEach && std::chrono::steady_clock::now() < deadline) {
        handled += static_cast<int>(handover.ServePending([&](const int& value) { sum += value; }));
        std::this_thread::yield();
    }
    handover.Cancel();
    for (auto& worker : workers)
        worker.join();
    EXPECT_EQ(handled, kWorkers * kEach);
    EXPECT_EQ(servedCount, kWorkers * kEach);
    // The workers deliver the distinct values 0 to 999, so the sum is 1000 * 999 / 2 = 499500. A
    // lost record paired with a repeated one would keep the count right but normally change the
    // sum.
    EXPECT_EQ(sum, long{kWorkers * kEach} * (kWorkers * kEach - 1) / 2);
}

TEST(BlockingHandover, CancelReleasesAWaitingWorkerAndRefusesLaterRecords)
{
    Wakes wakes;
    BlockingHandover<int> handover([&] { wakes.Notify(); });
    // -1 stands for a Deliver that has not returned, which keeps it apart from 0, a refused
    // record.
    std::atomic<int> result{-1};
    std::thread worker([&] { result = handover.Deliver(1) ? 1 : 0; });
    ASSERT_TRUE(wakes.WaitForCount(1, 5s));

    handover.Cancel();
    worker.join();
    EXPECT_EQ(result, 0);

    // Called on the test's own thread: after Cancel, Deliver has to return at once, since no other
    // thread is left to serve it.
    EXPECT_FALSE(handover.Deliver(2));
    EXPECT_FALSE(wakes.WaitForCount(2, 20ms)) << "a cancelled hand-over woke the consumer";
    int calls = 0;
    EXPECT_EQ(handover.ServePending([&](const int&) { ++calls; }), 0u);
    EXPECT_EQ(calls, 0);
}

TEST(BlockingHandover, AThrowingHandlerStillReleasesTheWorker)
{
    Wakes wakes;
    BlockingHandover<int> handover([&] { wakes.Notify(); });
    std::atomic<bool> served{false};
    std::thread worker([&] { served = handover.Deliver(7); });
    ASSERT_TRUE(wakes.WaitForCount(1, 5s));
    // The exception reaches the caller of ServePending, yet the record counts as served and
    // Deliver returns true.
    EXPECT_THROW(handover.ServePending([](const int&) { throw std::runtime_error("boom"); }),
                 std::runtime_error);
    worker.join();
    EXPECT_TRUE(served);
}

// The end of a search: the consumer keeps serving while it waits for the worker to end, so
// a worker in the middle of a hand-over can finish.
TEST(BlockingHandover, ServingWhileWaitingForTheWorkerDoesNotDeadlock)
{
    Wakes wakes;
    BlockingHandover<int> handover([&] { wakes.Notify(); });
    std::atomic<bool> stop{false};
    std::mutex endMutex;
    std::condition_variable endChanged;
    bool ended = false;
    std::thread worker([&] {
        for (int i = 0; i < 100000 && !stop; ++i)
            handover.Deliver(i);
        std::lock_guard lock(endMutex);
        ended = true;
        endChanged.notify_all();
    });
    // The worker now waits in a hand-over that only the loop below can serve.
    ASSERT_TRUE(wakes.WaitForCount(1, 5s));
    // Set while the worker is still blocked on record 0, so its loop ends as soon as that Deliver
    // returns. This is why exactly one record is served in the end.
    stop = true;

    int served = 0;
    bool finished = false;
    for (int round = 0; round < 2000 && !finished; ++round) {
        std::unique_lock lock(endMutex);
        finished = endChanged.wait_for(lock, 5ms, [&] { return ended; });
        // The worker needs this mutex to report its end, so it is not held while serving. The
        // rounds last about 10 s at most, 2000 waits of 5 ms.
        lock.unlock();
        served += static_cast<int>(handover.ServePending([](const int&) {}));
    }
    handover.Cancel();
    worker.join();
    EXPECT_TRUE(finished);
    EXPECT_EQ(served, 1);
}

} // namespace
} // namespace vel::discoverunit
