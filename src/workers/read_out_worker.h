#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/settings_list.h"
#include "device/read_out.h"
#include "workers/form_link.h"

namespace vel::workers {

// What a read-out worker does at each step; the GUI steps run on the GUI thread while the
// worker waits.
struct ReadOutSteps {
    // GUI: the unit address as the operator has typed it.
    std::function<std::string()> addressText;
    // Worker: reads the unit's settings into the list, telling the operator why it failed.
    std::function<HTTPToolsUnit::ReadOutcome(std::string_view address, SettingsList& settings,
                                             const std::string& devicePassword,
                                             const HTTPToolsUnit::OperatorMessage& tell)>
        read;
    // GUI: shows a failure message and returns once the operator has closed it.
    std::function<void(std::string_view message)> tell;
    // GUI: the settings were read.
    std::function<void(const SettingsList& settings)> readDone;
    // GUI: the read-out failed, after the operator was told why.
    std::function<void(const HTTPToolsUnit::ReadOutcome& outcome)> readFailed;
};

// One read-out, run on the calling thread: pause, copy the address under FormLock, read,
// hand the result to the GUI thread.
void RunReadOut(FormLink& link, const std::string& devicePassword, const ReadOutSteps& steps);

// Runs RunReadOut on a new thread that ends and frees itself.
void StartReadOut(std::shared_ptr<FormLink> link, std::string devicePassword, ReadOutSteps steps);

} // namespace vel::workers
