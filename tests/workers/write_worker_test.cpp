/*
 * Runs a write worker against recording steps and checks the stages of one write: the window's
 * address and list are copied under the form lock, the copy is posted with the lock free, and the
 * result comes back as a GUI step. The test thread serves the queue until the worker has ended,
 * then compares what each step recorded. Single steps are wrapped or replaced to change the
 * window's list after the copy, or to see whether a post happens once the link is closed.
 */
#include "workers/write_worker.h"

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/device_result.h"
#include "gui_queue.h"

namespace vel::workers {
namespace {

using namespace std::chrono_literals;
using HTTPToolsUnit::PostResult;

struct WriteFixture : ::testing::Test {
    GuiQueue gui;
    std::shared_ptr<FormLink> link =
        FormLink::Create([this](std::function<void()> step) { gui.Post(std::move(step)); });
    // The window's pending write, as the GUI thread holds it.
    std::string applyAddress = "127.0.0.2";
    SettingsList applyList{{"L=uiradvanced.html", "B277b7=1"}};
    std::vector<std::string> guiSteps;
    // Stays empty until writeDone has run, which tells "nothing handed back" apart from every
    // possible result.
    std::optional<PostResult> handedBack;
    std::atomic<bool> finished{false};
    // As in the read-out fixture, both flags start at the value that fails the test.
    bool lockHeldWhileCopying = false;
    bool lockHeldWhilePosting = true;
    std::string postedTo;
    SettingsList posted;
    std::string postedPassword;

    // The answer is captured by value, so the post step can return it after this call has ended.
    WriteSteps Steps(PostResult answer)
    {
        WriteSteps steps;
        steps.copyPending = [this](std::string& address, SettingsList& settings) {
            guiSteps.push_back("copy");
            // A failed try_lock means the worker holds the lock while the GUI step copies; a
            // successful one is undone so that the probe leaves no lock behind.
            lockHeldWhileCopying = !link->FormLock().try_lock();
            if (!lockHeldWhileCopying)
                link->FormLock().unlock();
            address = applyAddress;
            settings = applyList;
        };
        steps.post = [this, answer](std::string_view address, const SettingsList& settings,
                                    const std::string& password) {
            lockHeldWhilePosting = !link->FormLock().try_lock();
            if (!lockHeldWhilePosting)
                link->FormLock().unlock();
            postedTo = address;
            posted = settings;
            postedPassword = password;
            return answer;
        };
        steps.writeDone = [this](const PostResult& result) {
            guiSteps.push_back("done");
            handedBack = result;
        };
        return steps;
    }

    // False means that serving gave up before the worker ended; the thread is joined either way.
    bool RunToEnd(const WriteSteps& steps)
    {
        std::thread worker([&] {
            RunWrite(*link, "secret", steps);
            finished = true;
        });
        const bool ended = gui.ServeUntil([&] { return finished.load(); });
        worker.join();
        return ended;
    }
};

TEST_F(WriteFixture, CopiesUnderTheLockPostsOutsideItAndHandsTheResultBack)
{
    ASSERT_TRUE(RunToEnd(Steps({kDeviceOk, 200})));
    EXPECT_EQ(guiSteps, (std::vector<std::string>{"copy", "done"}));
    EXPECT_TRUE(lockHeldWhileCopying);
    EXPECT_FALSE(lockHeldWhilePosting);
    EXPECT_EQ(postedTo, "127.0.0.2");
    EXPECT_EQ(posted, applyList);
    EXPECT_EQ(postedPassword, "secret");
    ASSERT_TRUE(handedBack);
    EXPECT_EQ(handedBack->code, kDeviceOk);
    EXPECT_EQ(handedBack->lastStatus, 200);
}

// The worker posts its own copy: the window may rebuild its list while the write runs.
TEST_F(WriteFixture, ListChangedAfterTheCopyDoesNotReachThePost)
{
    WriteSteps steps = Steps({kDeviceNoConnection, 0});
    auto copy = steps.copyPending;
    // Empties the window's list and address in the same GUI step, right after the copy. The post
    // must still see the address and both lines.
    steps.copyPending = [&, copy](std::string& address, SettingsList& settings) {
        copy(address, settings);
        applyList.Clear();
        applyAddress.clear();
    };
    ASSERT_TRUE(RunToEnd(steps));
    EXPECT_EQ(postedTo, "127.0.0.2");
    EXPECT_EQ(posted.Lines(), (std::vector<std::string>{"L=uiradvanced.html", "B277b7=1"}));
    ASSERT_TRUE(handedBack);
    EXPECT_EQ(handedBack->code, kDeviceNoConnection);
}

TEST_F(WriteFixture, WindowGoneBeforeTheCopyMeansNothingIsPosted)
{
    // Closed before the worker starts, so not even the copy step runs. RunToEnd still has to
    // return true: the worker must end by itself instead of waiting for a window that is gone.
    link->Close();
    bool postCalled = false;
    WriteSteps steps = Steps({kDeviceOk, 200});
    steps.post = [&](std::string_view, const SettingsList&, const std::string&) {
        postCalled = true;
        return PostResult{kDeviceOk, 200};
    };
    ASSERT_TRUE(RunToEnd(steps));
    EXPECT_FALSE(postCalled);
    EXPECT_TRUE(guiSteps.empty());
}

TEST_F(WriteFixture, StartedWriteRunsOnItsOwnThread)
{
    std::atomic<bool> done{false};
    // Pairs an Ok code with status 401 to show that the HTTP status reaches the window as it was,
    // without being turned into a device failure.
    WriteSteps steps = Steps({kDeviceOk, 401});
    auto writeDone = steps.writeDone;
    // The flag is set last, so handedBack is filled by the time serving stops.
    steps.writeDone = [&, writeDone](const PostResult& result) {
        writeDone(result);
        done = true;
    };
    StartWrite(link, "secret", steps);
    ASSERT_TRUE(gui.ServeUntil([&] { return done.load(); }));
    ASSERT_TRUE(handedBack);
    EXPECT_EQ(handedBack->lastStatus, 401);
}

} // namespace
} // namespace vel::workers
