#pragma once

#include <string>
#include <string_view>

namespace vel::discoverunit {

// The type name for a type code key ("0", "240"); empty when the table has no such code.
[[nodiscard]] std::string LookupDeviceType(std::string_view typeCodeKey);
// The key of a type code byte: decimal without leading zeros.
[[nodiscard]] std::string TypeCodeKey(unsigned char typeCode);

}  // namespace vel::discoverunit
