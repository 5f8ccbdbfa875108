#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "velsim/unit_state.h"

namespace vel::velsim {

// "%XX" (either letter case) becomes the byte; a "%" without two hex digits and "+" stay
// as they are, since the configurator escapes every space and plus sign itself.
[[nodiscard]] std::string PercentDecode(std::string_view text);

// The name=value pairs of a form body, in body order. Parts without "=" or with an empty
// name are skipped.
[[nodiscard]] std::vector<Setting> DecodeFormBody(std::string_view body);

} // namespace vel::velsim
