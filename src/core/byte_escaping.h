#pragma once

#include <optional>
#include <string>
#include <string_view>

// Values from a unit (or from anyone answering a discovery) go to an operator's terminal:
// control bytes there would move the cursor, add lines or change the window title.
namespace vel::core {

// Every byte below 0x20, the byte 0x7F and the backslash as "\xHH" (two lowercase hex
// digits); every other byte unchanged, so UTF-8 and Windows-1251 texts stay readable.
[[nodiscard]] std::string EscapeControlBytes(std::string_view raw);

// The inverse: every "\xHH" (either letter case) back to its byte. nullopt when a backslash
// starts anything else, so a damaged text is not taken for a value.
[[nodiscard]] std::optional<std::string> UnescapeControlBytes(std::string_view text);

} // namespace vel::core
