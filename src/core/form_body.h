#pragma once

#include <string>
#include <string_view>

#include "core/settings_list.h"

namespace vel::core {

// Escapes every byte but letters, digits and !$'()*,-. as "%" and two upper-case hex
// digits; a space becomes %20, never "+".
[[nodiscard]] std::string PercentEncode(std::string_view text);

// The lines as "name=value" pairs joined with "&", names and values escaped. A line
// without "=" or with an empty name is left out, separator included.
[[nodiscard]] std::string BuildFormBody(const SettingsList& settings);

} // namespace vel::core
