#pragma once

#include <string>
#include <string_view>

namespace vel::device {

// Standard Base64 alphabet with "=" padding and no line breaks.
[[nodiscard]] std::string Base64Encode(std::string_view bytes);

} // namespace vel::device
