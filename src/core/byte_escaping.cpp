#include "byte_escaping.h"

namespace vel::ToolsUnit {
namespace {

constexpr std::string_view kHexDigits = "0123456789abcdef";

bool NeedsEscape(unsigned char byte)
{
    return byte < 0x20 || byte == 0x7F || byte == '\\';
}

std::optional<int> HexValue(char digit)
{
    if (digit >= '0' && digit <= '9')
        return digit - '0';
    if (digit >= 'a' && digit <= 'f')
        return digit - 'a' + 10;
    if (digit >= 'A' && digit <= 'F')
        return digit - 'A' + 10;
    return std::nullopt;
}

} // namespace

std::string EscapeControlBytes(std::string_view raw)
{
    std::string text;
    text.reserve(raw.size());
    for (const char c : raw) {
        const auto byte = static_cast<unsigned char>(c);
        if (!NeedsEscape(byte)) {
            text.push_back(c);
            continue;
        }
        text += "\\x";
        text.push_back(kHexDigits[byte >> 4]);
        text.push_back(kHexDigits[byte & 0x0F]);
    }
    return text;
}

std::optional<std::string> UnescapeControlBytes(std::string_view text)
{
    std::string raw;
    raw.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            raw.push_back(text[i]);
            continue;
        }
        if (i + 3 >= text.size())
            return std::nullopt;
        if (text[i + 1] != 'x')
            return std::nullopt;
        const std::optional<int> high = HexValue(text[i + 2]);
        const std::optional<int> low = HexValue(text[i + 3]);
        if (!high || !low)
            return std::nullopt;
        raw.push_back(static_cast<char>(*high * 16 + *low));
        i += 3;
    }
    return raw;
}

} // namespace vel::ToolsUnit
