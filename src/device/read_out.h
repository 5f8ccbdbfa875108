#pragma once

#include <stop_token>
#include <string>
#include <string_view>

#include "core/device_result.h"
#include "core/settings_list.h"

namespace vel::device {

struct ReadResult {
    core::DeviceResult code = core::DeviceResult::OtherFailure;
    std::string message;         // why the read-out failed, for the operator; empty on success
    core::SettingsList settings; // the 63 lines of the read order on success; empty otherwise
};

// Reads a unit's two pages into the settings of the read order. A stop request ends it at once.
[[nodiscard]] ReadResult ReadVelSettings(std::string_view address,
                                         const std::string& devicePassword,
                                         std::stop_token stop = {});

} // namespace vel::device
