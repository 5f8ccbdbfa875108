/*
 * Encodes bytes as Base64 by packing up to three of them into a 24-bit group and cutting that into
 * four 6-bit alphabet indices.
 */
#include "device/base64.h"

#include <algorithm>
#include <cstdint>

namespace vel::device {

std::string Base64Encode(std::string_view bytes)
{
    constexpr std::string_view kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string encoded;
    // Rounds up to whole groups: 4 bytes reserve (4 + 2) / 3 * 4 = 8 characters.
    encoded.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // Three bytes make four characters; a short last group is padded with "=".
        const std::size_t count = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 3; ++k)
            group = group << 8 | (k < count ? static_cast<unsigned char>(bytes[i + k]) : 0U);
        // A group of count bytes fills count + 1 characters: "M" gives 0x4D0000, indices 19 and
        // 16, so "TQ==".
        for (std::size_t k = 0; k < 4; ++k)
            encoded.push_back(k <= count ? kAlphabet[group >> (18 - 6 * k) & 0x3F] : '=');
    }
    return encoded;
}

} // namespace vel::device
