#pragma once

#include <string>
#include <string_view>

#include "core/settings_list.h"

namespace vel::core {

// The identification table: "code=type name" lines, built once and never changed, so the
// listening thread reads it without a lock.
[[nodiscard]] const SettingsList& DeviceTypes();
// The type name for a type code key ("0", "240"); empty when the table has no such code.
[[nodiscard]] std::string LookupDeviceType(std::string_view typeCodeKey);
// The key of a type code byte: decimal without leading zeros.
[[nodiscard]] std::string TypeCodeKey(unsigned char typeCode);

} // namespace vel::core
