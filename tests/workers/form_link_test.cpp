/*
 * Checks the handshake by which a worker thread has a step run on the GUI thread and waits for it.
 * CallOnGui posts the step through the function given to Create, here into a GuiQueue that the
 * test thread serves. Its result tells whether the step ran: true after a finished step, false
 * when the link closed first. The tests control the order of events by choosing when to serve,
 * drop or close.
 */
#include "workers/form_link.h"

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "gui_queue.h"

namespace vel::workers {
namespace {

using namespace std::chrono_literals;

struct LinkFixture : ::testing::Test {
    // Declared before link, so it is destroyed after it: the posting function refers to this
    // queue.
    GuiQueue gui;
    std::shared_ptr<FormLink> link =
        FormLink::Create([this](std::function<void()> step) { gui.Post(std::move(step)); });
};

TEST_F(LinkFixture, StepRunsOnTheServingThreadWhileTheWorkerWaits)
{
    const auto guiThread = std::this_thread::get_id();
    std::thread::id ranOn;
    std::atomic<bool> stepFinished{false};
    bool workerSawFinishedStep = false;
    auto worker = std::async(std::launch::async, [&] {
        const bool ran = link->CallOnGui([&] {
            ranOn = std::this_thread::get_id();
            // Gives a worker that was released too early time to read stepFinished while it is
            // still false.
            std::this_thread::sleep_for(30ms);
            stepFinished = true;
        });
        workerSawFinishedStep = stepFinished;
        return ran;
    });
    ASSERT_TRUE(gui.ServeUntil([&] { return stepFinished.load(); }));
    ASSERT_EQ(worker.wait_for(5s), std::future_status::ready);
    // get() also makes the worker's plain writes visible here, so workerSawFinishedStep needs no
    // atomic.
    EXPECT_TRUE(worker.get());
    EXPECT_TRUE(workerSawFinishedStep);
    EXPECT_EQ(ranOn, guiThread);
}

TEST_F(LinkFixture, ClosingReleasesAWaitingWorkerAndTheStepNeverRuns)
{
    bool stepRan = false;
    auto worker =
        std::async(std::launch::async, [&] { return link->CallOnGui([&] { stepRan = true; }); });
    // Ensures the step is queued before Close; otherwise this could turn into the closed-link case
    // below.
    ASSERT_TRUE(gui.WaitForPosted());
    link->Close();
    ASSERT_EQ(worker.wait_for(5s), std::future_status::ready);
    EXPECT_FALSE(worker.get());
    gui.ServePending(); // the event arrives after the window went away
    EXPECT_FALSE(stepRan);
}

TEST_F(LinkFixture, ClosedLinkPostsNothing)
{
    link->Close();
    bool stepRan = false;
    // Called on the test thread itself: nobody would serve a step, so the call has to return
    // without waiting.
    EXPECT_FALSE(link->CallOnGui([&] { stepRan = true; }));
    EXPECT_FALSE(gui.WaitForPosted(50ms));
    EXPECT_FALSE(stepRan);
}

TEST_F(LinkFixture, DroppedEventDoesNotHangTheWorkerOnceTheWindowCloses)
{
    auto worker = std::async(std::launch::async, [&] { return link->CallOnGui([] {}); });
    ASSERT_TRUE(gui.WaitForPosted());
    gui.Drop();
    // The drop alone tells the worker nothing; it stays blocked until Close releases it.
    EXPECT_EQ(worker.wait_for(50ms), std::future_status::timeout);
    link->Close();
    ASSERT_EQ(worker.wait_for(5s), std::future_status::ready);
    EXPECT_FALSE(worker.get());
}

// A window destroyed from inside a step (a nested event loop of a modal box) must not free
// what the running step still uses: the worker goes on only when the step has returned.
TEST_F(LinkFixture, ClosingDuringARunningStepWaitsForItsEnd)
{
    std::atomic<bool> stepReturned{false};
    bool workerSawReturnedStep = false;
    auto worker = std::async(std::launch::async, [&] {
        const bool ran = link->CallOnGui([&] {
            link->Close();
            std::this_thread::sleep_for(30ms);
            stepReturned = true;
        });
        workerSawReturnedStep = stepReturned;
        return ran;
    });
    ASSERT_TRUE(gui.ServeUntil([&] { return stepReturned.load(); }));
    ASSERT_EQ(worker.wait_for(5s), std::future_status::ready);
    // True although the link is closed by now, because the step had already started and ran to its
    // end.
    EXPECT_TRUE(worker.get());
    EXPECT_TRUE(workerSawReturnedStep);
}

TEST_F(LinkFixture, ManyWorkersEachGetTheirOwnStep)
{
    constexpr int kWorkers = 16;
    std::atomic<int> ran{0};
    std::vector<std::future<bool>> workers;
    for (int i = 0; i < kWorkers; ++i)
        workers.push_back(
            std::async(std::launch::async, [&] { return link->CallOnGui([&] { ++ran; }); }));
    // The steps run one at a time on this thread, and the condition is checked before each, so the
    // count cannot jump past 16. A lost step would leave it at 15 and end in a time-out.
    ASSERT_TRUE(gui.ServeUntil([&] { return ran.load() == kWorkers; }));
    for (auto& worker : workers) {
        ASSERT_EQ(worker.wait_for(5s), std::future_status::ready);
        EXPECT_TRUE(worker.get());
    }
}

} // namespace
} // namespace vel::workers
