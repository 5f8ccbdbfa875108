/*
 * Cuts a posted form body at each "&", splits every part into name and value, and percent-decodes
 * the two halves last, so that an escaped "&" or "=" stays part of its text.
 */
#include "velsim/form_decoding.h"

#include "core/settings_list.h"

namespace vel::velsim {
namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

std::string PercentDecode(std::string_view text)
{
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // "%41" just fits: i + 2 is 2, below the size 3, and gives 4 * 16 + 1 = 65, "A".
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = HexDigit(text[i + 1]);
            const int low = HexDigit(text[i + 2]);
            if (high >= 0 && low >= 0) {
                decoded += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        decoded += text[i];
    }
    return decoded;
}

std::vector<Setting> DecodeFormBody(std::string_view body)
{
    std::vector<Setting> settings;
    while (!body.empty()) {
        const auto end = body.find('&');
        const std::string_view part = body.substr(0, end);
        // After the last part the rest must become empty; npos + 1 would wrap to 0 and repeat the
        // same body forever.
        body = end == std::string_view::npos ? std::string_view() : body.substr(end + 1);
        const core::NameValue nv = core::SplitLine(part);
        if (nv.hasSeparator && !nv.name.empty())
            settings.emplace_back(PercentDecode(nv.name), PercentDecode(nv.value));
    }
    return settings;
}

} // namespace vel::velsim
