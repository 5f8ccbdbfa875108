/*
 * Checks that EscapeControlBytes turns bytes below 0x20, 0x7f and the backslash into \xNN and that
 * UnescapeControlBytes undoes this exactly or returns std::nullopt. Bytes from 0x80 up pass
 * unchanged, so the text's encoding does not matter.
 */
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "core/byte_escaping.h"

namespace vel::core {
namespace {

TEST(EscapeControlBytes, ControlBytesDeleteAndBackslashBecomeHexEscapes)
{
    const struct {
        // A std::string because one raw value holds a zero byte, at which a C string would end.
        std::string raw;
        std::string escaped;
    } cases[] = {
        {"hall", "hall"},
        {"", ""},
        {"hall\nB0=10", "hall\\x0aB0=10"},
        {"\r\t", "\\x0d\\x09"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"\x1b]0;owned\x07", "\\x1b]0;owned\\x07"},
        {"\x1b[2J", "\\x1b[2J"},
        {"\x7f", "\\x7f"},
        {"C:\\x41", "C:\\x5cx41"},
        {"\x1f \x20~", "\\x1f  ~"},
        {"Зал 1", "Зал 1"},               // UTF-8 stays as it is
        {"\xc7\xe0\xeb", "\xc7\xe0\xeb"}, // and so does Windows-1251
        {"\x80\xff", "\x80\xff"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EscapeControlBytes(c.raw), c.escaped) << c.escaped;
        EXPECT_EQ(UnescapeControlBytes(c.escaped), c.raw) << c.escaped;
    }
}

TEST(UnescapeControlBytes, EveryByteRoundTrips)
{
    std::string all;
    for (int byte = 0; byte < 256; ++byte)
        all += static_cast<char>(byte);
    const std::string escaped = EscapeControlBytes(all);
    for (const char c : escaped)
        EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7f);
    EXPECT_EQ(UnescapeControlBytes(escaped), all);
}

TEST(UnescapeControlBytes, AcceptsCapitalHexAndRefusesAMalformedEscape)
{
    // Escaping writes lower-case digits; reading takes both cases, but the x itself must be small.
    // A doubled backslash is refused because a backslash has the single form \x5c.
    EXPECT_EQ(UnescapeControlBytes("\\x0A\\x1B"), std::string("\n\x1b"));
    for (const std::string malformed :
         {"\\", "a\\", "\\x", "\\x1", "\\x1g", "\\n", "\\\\", "\\X0a", "end\\x0"})
        EXPECT_EQ(UnescapeControlBytes(malformed), std::nullopt) << malformed;
}

} // namespace
} // namespace vel::core
