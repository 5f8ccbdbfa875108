/*
 * Runs a read-out on a worker thread, going through FormLink for whatever touches the window. The
 * settings list lives on the worker's stack, and the GUI steps borrow it while the worker waits.
 */
#include "workers/read_out_worker.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "core/address_rules.h"
#include "workers/start_delay.h"

namespace vel::workers {

void RunReadOut(FormLink& link, const std::string& devicePassword, const ReadOutSteps& steps)
{
    std::this_thread::sleep_for(kStartDelay);
    SettingsList own;
    std::string address;
    {
        // Held only for the copy, so the read does not block other users of the lock.
        std::lock_guard lock(link.FormLock());
        if (!link.CallOnGui([&] { address = steps.addressText(); }))
            return;
    }
    // The field may have changed since the press.
    if (!ToolsUnit::IsValidIpAddress(address))
        return;
    const HTTPToolsUnit::OperatorMessage tell = [&](std::string_view message) {
        // The read pauses here until the message is closed; once the window has gone, the message
        // is skipped.
        link.CallOnGui([&] { steps.tell(message); });
    };
    const HTTPToolsUnit::ReadOutcome outcome = steps.read(address, own, devicePassword, tell);
    if (outcome.ok)
        link.CallOnGui([&] { steps.readDone(own); });
    else
        link.CallOnGui([&] { steps.readFailed(outcome); });
}

void StartReadOut(std::shared_ptr<FormLink> link, std::string devicePassword, ReadOutSteps steps)
{
    // The thread is detached and may outlive the caller, so it owns its link, password and steps.
    std::thread([link = std::move(link), password = std::move(devicePassword),
                 steps = std::move(steps)] {
        RunReadOut(*link, password, steps);
    }).detach();
}

} // namespace vel::workers
