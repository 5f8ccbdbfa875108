#pragma once

#include <string_view>

#include "core/settings_list.h"

namespace vel::core {

// The 63 settings of the read order as the read-out takes them from a unit's configuration
// page and status page: each value as the page holds it.
[[nodiscard]] SettingsList ReadOutSettings(std::string_view configPage,
                                           std::string_view statusPage);

} // namespace vel::core
