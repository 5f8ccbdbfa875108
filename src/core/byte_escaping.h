#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vel::ToolsUnit {

// A unit's bytes made safe for a terminal: every byte below 0x20, 0x7F and the backslash
// become "\xHH" (lowercase hex); every other byte stays as it is.
[[nodiscard]] std::string EscapeControlBytes(std::string_view raw);

// The inverse: each "\xHH" (either case of hex digit) back to its byte. Gives nullopt when a
// backslash does not start such an escape.
[[nodiscard]] std::optional<std::string> UnescapeControlBytes(std::string_view text);

} // namespace vel::ToolsUnit
