#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/settings_list.h"

namespace vel::HTTPToolsUnit {

// Tells the operator why a read-out failed. The window shows a modal box and returns when
// it is closed; the command-line tool prints to stderr.
using OperatorMessage = std::function<void(std::string_view message)>;

inline constexpr int kStatusPageFailed = 5;

struct ReadOutcome {
    bool ok = false;
    // 0 on success; the configuration page's device result code (1 to 4); or
    // kStatusPageFailed when the status page could not be read.
    int failure = 0;
};

// Reads a unit's two pages and fills settings with the 63 lines of the read order.
// On failure settings is left untouched and tell() has been called exactly once.
ReadOutcome ReadVelSettings(std::string_view address, SettingsList& settings,
                            const std::string& devicePassword, const OperatorMessage& tell);

} // namespace vel::HTTPToolsUnit
