/*
 * Builds a form body from a settings list, escaping names and values separately so that a "&" or
 * "=" inside them can't be taken for a separator.
 */
#include "core/form_body.h"

namespace vel::core {
namespace {

constexpr bool PassesUnescaped(unsigned char byte)
{
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
        (byte >= '0' && byte <= '9'))
        return true;
    return std::string_view("!$'()*,-.").find(static_cast<char>(byte)) != std::string_view::npos;
}

} // namespace

std::string PercentEncode(std::string_view text)
{
    constexpr std::string_view kHexDigits = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (PassesUnescaped(byte)) {
            encoded.push_back(c);
        } else {
            encoded.push_back('%');
            // The high half of the byte comes first: 0xD0 becomes "%D0". Multi-byte characters are
            // escaped byte by byte.
            encoded.push_back(kHexDigits[byte >> 4]);
            encoded.push_back(kHexDigits[byte & 0x0F]);
        }
    }
    return encoded;
}

std::string BuildFormBody(const SettingsList& settings)
{
    std::string body;
    for (const std::string& line : settings.Lines()) {
        const NameValue pair = SplitLine(line);
        if (!pair.hasSeparator || pair.name.empty())
            continue;
        // Testing the body rather than the line's position keeps skipped lines from leaving a
        // stray "&".
        if (!body.empty())
            body.push_back('&');
        body.append(PercentEncode(pair.name)).append("=").append(PercentEncode(pair.value));
    }
    return body;
}

} // namespace vel::core
