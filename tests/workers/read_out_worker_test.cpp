/*
 * Drives a read-out worker against a GUI queue served by the test thread, and checks which GUI
 * steps run, in what order, and whether the form lock is held at each. The fixture builds a set of
 * recording steps; a test replaces or wraps the ones it cares about, runs the worker on a second
 * thread and serves the queue until the worker has ended. GUI steps reach the queue through the
 * link, so the test thread has to keep serving while the worker runs.
 */
#include "workers/read_out_worker.h"

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/device_result.h"
#include "gui_queue.h"

namespace vel::workers {
namespace {

using namespace std::chrono_literals;
using HTTPToolsUnit::ReadOutcome;

// The GUI side of one read-out: what each GUI step saw, recorded on the serving thread.
struct ReadOutFixture : ::testing::Test {
    GuiQueue gui;
    // Declared after gui because the posting lambda uses the queue: members are built in this
    // order and destroyed in reverse.
    std::shared_ptr<FormLink> link =
        FormLink::Create([this](std::function<void()> step) { gui.Post(std::move(step)); });
    std::string addressField = "127.0.0.1";
    std::vector<std::string> guiSteps;
    std::vector<std::string> told;
    SettingsList handedOver;
    // Set on the worker's thread and polled by the serving thread, hence atomic.
    std::atomic<bool> finished{false};
    // Both lock flags start at the value the success test rejects, so a step that never ran cannot
    // pass for one that saw the right lock state.
    bool lockHeldWhileAddressCopied = false;
    bool lockHeldWhileReading = true;

    // Only the read differs between tests, so it is the one part passed in. The steps capture this
    // and must not outlive the fixture.
    ReadOutSteps
    Steps(std::function<ReadOutcome(SettingsList&, const HTTPToolsUnit::OperatorMessage&)> read)
    {
        ReadOutSteps steps;
        steps.addressText = [this] {
            guiSteps.push_back("address");
            // A failed try_lock on the serving thread means the worker holds the lock. If it
            // succeeds, the lock is given back at once, or the probe itself would keep it.
            lockHeldWhileAddressCopied = !link->FormLock().try_lock();
            if (!lockHeldWhileAddressCopied)
                link->FormLock().unlock();
            return addressField;
        };
        steps.read = [this, read](std::string_view, SettingsList& settings, const std::string&,
                                  const HTTPToolsUnit::OperatorMessage& tell) {
            // The same probe, taken on the worker's thread: here it has to succeed, because a read
            // must not keep the window from its lock.
            lockHeldWhileReading = !link->FormLock().try_lock();
            if (!lockHeldWhileReading)
                link->FormLock().unlock();
            return read(settings, tell);
        };
        steps.tell = [this](std::string_view message) {
            guiSteps.push_back("tell");
            told.emplace_back(message);
        };
        steps.readDone = [this](const SettingsList& settings) {
            guiSteps.push_back("done");
            handedOver = settings;
        };
        steps.readFailed = [this](const ReadOutcome& outcome) {
            // The number goes into the text so that one comparison of guiSteps checks both order
            // and code; kDeviceAuthRefused gives "failed 1".
            guiSteps.push_back("failed " + std::to_string(outcome.failure));
        };
        return steps;
    }

    // Runs one read-out on its own thread and serves the GUI steps until it has ended.
    bool RunToEnd(const ReadOutSteps& steps)
    {
        // The flag is set after RunReadOut has returned, so the join that follows has next to
        // nothing left to wait for. The join happens even if serving gave up, in which case the
        // result is false.
        std::thread worker([&] {
            RunReadOut(*link, "secret", steps);
            finished = true;
        });
        const bool ended = gui.ServeUntil([&] { return finished.load(); });
        worker.join();
        return ended;
    }
};

TEST_F(ReadOutFixture, SuccessHandsTheWorkersListToTheGuiThread)
{
    std::string passwordSeen;
    ReadOutSteps steps = Steps([](SettingsList& settings, const auto&) {
        settings.Append("VELTYPE=VELTN");
        settings.Append("B0=192");
        return ReadOutcome{true, kDeviceOk};
    });
    // The original read is copied out first and captured by value; a wrapper that called
    // steps.read itself would recurse.
    auto read = steps.read;
    steps.read = [&, read](std::string_view address, SettingsList& settings,
                           const std::string& password,
                           const HTTPToolsUnit::OperatorMessage& tell) {
        passwordSeen = password;
        EXPECT_EQ(address, "127.0.0.1");
        return read(address, settings, password, tell);
    };
    ASSERT_TRUE(RunToEnd(steps));
    EXPECT_EQ(guiSteps, (std::vector<std::string>{"address", "done"}));
    EXPECT_EQ(handedOver.Lines(), (std::vector<std::string>{"VELTYPE=VELTN", "B0=192"}));
    EXPECT_EQ(passwordSeen, "secret");
    EXPECT_TRUE(lockHeldWhileAddressCopied);
    EXPECT_FALSE(lockHeldWhileReading);
}

TEST_F(ReadOutFixture, FailureIsToldOnceBeforeTheFailureStep)
{
    ASSERT_TRUE(RunToEnd(Steps([](SettingsList&, const HTTPToolsUnit::OperatorMessage& tell) {
        tell(kMessageAuthRefused);
        return ReadOutcome{false, kDeviceAuthRefused};
    })));
    EXPECT_EQ(guiSteps, (std::vector<std::string>{"address", "tell", "failed 1"}));
    EXPECT_EQ(told, (std::vector<std::string>{std::string(kMessageAuthRefused)}));
}

TEST_F(ReadOutFixture, AddressThatNoLongerPassesEndsWithoutReadingOrHandingBack)
{
    // The last octet, 300, is above 255. The address step still runs, but the worker then ends
    // with no read, no message and neither closing step.
    addressField = "192.168.0.300";
    bool readCalled = false;
    ASSERT_TRUE(RunToEnd(Steps([&](SettingsList&, const auto&) {
        readCalled = true;
        return ReadOutcome{true, kDeviceOk};
    })));
    EXPECT_FALSE(readCalled);
    EXPECT_EQ(guiSteps, (std::vector<std::string>{"address"}));
}

TEST_F(ReadOutFixture, WorkerPausesBeforeItAsksForTheAddress)
{
    // Taken before the worker thread exists, so the measured time can only be longer than the
    // worker's own pause. The test therefore checks a lower bound alone.
    const auto started = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration untilAddress{};
    ReadOutSteps steps = Steps([](SettingsList&, const auto&) {
        return ReadOutcome{true, kDeviceOk};
    });
    auto address = steps.addressText;
    steps.addressText = [&, address] {
        untilAddress = std::chrono::steady_clock::now() - started;
        return address();
    };
    ASSERT_TRUE(RunToEnd(steps));
    EXPECT_GE(untilAddress, 10ms);
}

// The window goes away while the unit is being read: the worker ends without touching it.
TEST_F(ReadOutFixture, WindowClosedDuringTheReadGetsNothingBack)
{
    // Two promises fix the order of events: the read has begun, then the link closes, and only
    // then may the read return.
    std::promise<void> readStarted;
    std::promise<void> releaseRead;
    auto release = releaseRead.get_future().share();
    const ReadOutSteps steps = Steps([&](SettingsList& settings, const auto&) {
        readStarted.set_value();
        release.wait();
        settings.Append("VELTYPE=VELGL");
        return ReadOutcome{true, kDeviceOk};
    });
    std::thread worker([&] {
        RunReadOut(*link, "secret", steps);
        finished = true;
    });
    auto started = readStarted.get_future();
    // Polls with a zero wait so that the queue goes on being served; the address step has to run
    // there before the read can start.
    ASSERT_TRUE(gui.ServeUntil([&] { return started.wait_for(0ms) == std::future_status::ready; }));
    link->Close();
    releaseRead.set_value();
    gui.ServeUntil([&] { return finished.load(); });
    worker.join();
    EXPECT_TRUE(finished);
    EXPECT_EQ(guiSteps, (std::vector<std::string>{"address"}));
}

TEST_F(ReadOutFixture, StartedWorkerRunsOnItsOwnThreadAndEnds)
{
    std::atomic<bool> done{false};
    std::thread::id readOn;
    ReadOutSteps steps = Steps([&](SettingsList& settings, const auto&) {
        readOn = std::this_thread::get_id();
        settings.Append("VELTYPE=VELTN");
        return ReadOutcome{true, kDeviceOk};
    });
    // StartReadOut gives the test no thread to join, so the last GUI step signals the end. The
    // flag is set after the recording step, which leaves guiSteps complete when serving stops.
    auto readDone = steps.readDone;
    steps.readDone = [&, readDone](const SettingsList& settings) {
        readDone(settings);
        done = true;
    };
    StartReadOut(link, "secret", steps);
    ASSERT_TRUE(gui.ServeUntil([&] { return done.load(); }));
    EXPECT_NE(readOn, std::this_thread::get_id());
    EXPECT_EQ(guiSteps, (std::vector<std::string>{"address", "done"}));
}

} // namespace
} // namespace vel::workers
