#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/settings_list.h"
#include "device/http_exchange.h"
#include "workers/form_link.h"

namespace vel::workers {

// What a write worker does at each step; the GUI steps run on the GUI thread while the
// worker waits.
struct WriteSteps {
    // GUI: the address and the list of the pending write.
    std::function<void(std::string& address, SettingsList& settings)> copyPending;
    // Worker: posts the list to the unit.
    std::function<HTTPToolsUnit::PostResult(std::string_view address, const SettingsList& settings,
                                            const std::string& devicePassword)>
        post;
    // GUI: the write has ended with this result.
    std::function<void(const HTTPToolsUnit::PostResult& result)> writeDone;
};

// One write, run on the calling thread: pause, copy the address and the list under
// FormLock, post outside it, hand the result to the GUI thread.
void RunWrite(FormLink& link, const std::string& devicePassword, const WriteSteps& steps);

// Runs RunWrite on a new thread that ends and frees itself.
void StartWrite(std::shared_ptr<FormLink> link, std::string devicePassword, WriteSteps steps);

} // namespace vel::workers
