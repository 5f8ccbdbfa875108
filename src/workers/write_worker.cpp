/*
 * Runs one write on a worker thread: the pending data is copied first, so the post works on the
 * worker's own address and list.
 */
#include "workers/write_worker.h"

#include <mutex>
#include <thread>

#include "workers/start_delay.h"

namespace vel::workers {

void RunWrite(FormLink& link, const std::string& devicePassword, const WriteSteps& steps)
{
    std::this_thread::sleep_for(kStartDelay);
    std::string address;
    SettingsList own;
    {
        std::lock_guard lock(link.FormLock());
        // False means the window has gone before the copy, so nothing is posted.
        if (!link.CallOnGui([&] { steps.copyPending(address, own); }))
            return;
    }
    const HTTPToolsUnit::PostResult result = steps.post(address, own, devicePassword);
    // If the window closes during the post, the result is dropped.
    link.CallOnGui([&] { steps.writeDone(result); });
}

void StartWrite(std::shared_ptr<FormLink> link, std::string devicePassword, WriteSteps steps)
{
    std::thread([link = std::move(link), password = std::move(devicePassword),
                 steps = std::move(steps)] {
        RunWrite(*link, password, steps);
    }).detach();
}

} // namespace vel::workers
