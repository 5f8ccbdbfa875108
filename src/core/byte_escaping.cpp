/*
 * Converts raw bytes to printable "\xHH" escapes and back. Escaping the backslash itself makes the
 * two functions exact inverses: a raw text that already reads "\x41" comes back unchanged and not
 * as "A".
 */
#include "core/byte_escaping.h"

namespace vel::core {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// The byte must be unsigned: as a negative char, UTF-8 bytes would fall below 0x20 and be escaped.
bool NeedsEscape(unsigned char byte)
{
    return byte < 0x20 || byte == 0x7F || byte == '\\';
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::string EscapeControlBytes(std::string_view raw)
{
    std::string escaped;
    escaped.reserve(raw.size());
    for (const char c : raw) {
        const auto byte = static_cast<unsigned char>(c);
        if (!NeedsEscape(byte)) {
            escaped += c;
            continue;
        }
        escaped += "\\x";
        // High half first: 0x1B gives "\x1b".
        escaped += kHexDigits[byte >> 4];
        escaped += kHexDigits[byte & 0xF];
    }
    return escaped;
}

std::optional<std::string> UnescapeControlBytes(std::string_view text)
{
    std::string raw;
    raw.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            raw += text[i];
            continue;
        }
        // Four characters must remain, which also keeps the reads at i + 1 to i + 3 inside the
        // text.
        if (text.size() - i < 4 || text[i + 1] != 'x')
            return std::nullopt;
        const int high = HexValue(text[i + 2]);
        const int low = HexValue(text[i + 3]);
        if (high < 0 || low < 0)
            return std::nullopt;
        raw += static_cast<char>(high * 16 + low);
        // The loop's own step adds the fourth character.
        i += 3;
    }
    return raw;
}

} // namespace vel::core
