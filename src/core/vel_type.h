#pragma once

#include <string>
#include <string_view>

#include "core/settings_list.h"

namespace vel::core {

// The unit kind: terminal (receives and plays a stream), central (encodes and sends).
enum class TVelType { velTN, velGL, velUnknown };

// Kind markers as they travel in a settings list under VELTYPE.
inline constexpr std::string_view kMarkerTerminal = "VELTN";
inline constexpr std::string_view kMarkerCentral = "VELGL";
inline constexpr std::string_view kMarkerUnknown = "VELUNK";

// The kind marker for a unit's status page: "VELUNK", "VELGL" or "VELTN".
[[nodiscard]] std::string ParseVelTypeFromStatus(std::string_view statusPage);
// The kind recorded under VELTYPE in a settings list.
[[nodiscard]] TVelType GetVelType(const SettingsList& settings);

} // namespace vel::core
