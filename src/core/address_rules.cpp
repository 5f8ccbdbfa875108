/*
 * Checks and converts IPv4 texts, and tells which alphabet a name or text is written in. The
 * address functions, apart from the mask check, rest on FindDottedQuad, which finds four digit
 * groups without judging their range. The Is...Address checks for plain and unicast addresses turn
 * a bad text into false, while SplitBytes and the functions built on it raise AddressError. The
 * two alphabet functions differ only in the Latin set they pass to DetectAlphabet.
 */
#include "core/address_rules.h"

#include <algorithm>
#include <optional>

#include "core/regex.h"

namespace vel::core {

AddressError::AddressError() : std::runtime_error(std::string(kAddressErrorMessage)) {}

namespace {

// Every mask with k leading one bits, k = 0 to 32, as units and operators write it.
constexpr std::array<std::string_view, 33> kMasks = {
    "0.0.0.0",         "128.0.0.0",       "192.0.0.0",       "224.0.0.0",       "240.0.0.0",
    "248.0.0.0",       "252.0.0.0",       "254.0.0.0",       "255.0.0.0",       "255.128.0.0",
    "255.192.0.0",     "255.224.0.0",     "255.240.0.0",     "255.248.0.0",     "255.252.0.0",
    "255.254.0.0",     "255.255.0.0",     "255.255.128.0",   "255.255.192.0",   "255.255.224.0",
    "255.255.240.0",   "255.255.248.0",   "255.255.252.0",   "255.255.254.0",   "255.255.255.0",
    "255.255.255.128", "255.255.255.192", "255.255.255.224", "255.255.255.240", "255.255.255.248",
    "255.255.255.252", "255.255.255.254", "255.255.255.255",
};

constexpr std::uint32_t kMulticastFirst = 0xE0000100;
constexpr std::uint32_t kMulticastLast = 0xEFFFFFFF;
constexpr unsigned kLastUnicastFirstOctet = 223;

// The Latin sets hold lower case only, because DetectAlphabet folds A to Z before it looks a
// character up.
constexpr std::string_view kLatinNameSet = "abcdefghijklmnopqrstuvwxyz0123456789_-";
constexpr std::string_view kLatinTextSet = "abcdefghijklmnopqrstuvwxyz0123456789_-,.";
constexpr std::string_view kCyrillicSet = "абвгдеёжзийклмнопрстуфхцчшщьъыэюя";

// The first dotted quad of a text, its groups read as numbers (one to three digits each).
struct DottedQuad {
    bool wholeText = false;
    // Not range-checked: three digits allow values up to 999, so callers must compare with 255.
    std::array<unsigned, 4> groups{};
};

std::optional<DottedQuad> FindDottedQuad(std::string_view text)
{
    static const Regex quad(R"((\d{1,3})\.(\d{1,3})\.(\d{1,3})\.(\d{1,3}))");
    const auto match = quad.Search(text);
    if (!match)
        return std::nullopt;
    DottedQuad result;
    result.wholeText = match->Group(0).size() == text.size();
    // Group 0 is the whole match, so the octets are groups 1 to 4. "172" builds up as 1, 17, 172.
    for (std::size_t i = 0; i < 4; ++i) {
        for (const char digit : match->Group(i + 1))
            result.groups[i] = result.groups[i] * 10 + static_cast<unsigned>(digit - '0');
    }
    return result;
}

bool IsAddressWithFirstOctetUpTo(std::string_view text, unsigned firstOctetMax)
{
    const auto quad = FindDottedQuad(text);
    if (!quad || !quad->wholeText || quad->groups[0] > firstOctetMax)
        return false;
    return std::all_of(quad->groups.begin(), quad->groups.end(),
                       [](unsigned group) { return group <= 255; });
}

// Cyrillic letters are two bytes in UTF-8; the set text holds nothing else.
bool IsCyrillicLetter(std::string_view twoBytes)
{
    // Stepping by two bytes keeps the comparison on letter boundaries, so the end of one letter
    // and the start of the next cannot match.
    for (std::size_t i = 0; i + 1 < kCyrillicSet.size(); i += 2) {
        if (kCyrillicSet.substr(i, 2) == twoBytes)
            return true;
    }
    return false;
}

// A character outside both sets makes the verdict "FALSE" whatever else the text holds, so
// it is enough to know whether every character is in one of the sets and which sets occur.
// A byte that starts no Cyrillic letter (invalid UTF-8 included) is such a character.
std::string DetectAlphabet(std::string_view text, std::string_view latinSet)
{
    std::size_t latin = 0;
    std::size_t cyrillic = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            const char lower =
                (byte >= 'A' && byte <= 'Z') ? static_cast<char>(byte - 'A' + 'a') : text[i];
            if (latinSet.find(lower) == std::string_view::npos)
                return std::string(kAlphabetMixed);
            ++latin;
            ++i;
        } else if (IsCyrillicLetter(text.substr(i, 2))) {
            // At the end of the text substr gives a single byte, which equals no letter, so a
            // cut-off letter ends in "FALSE".
            ++cyrillic;
            i += 2;
        } else {
            return std::string(kAlphabetMixed);
        }
    }
    // Digits and punctuation count as Latin, so "блок1" (four Cyrillic, one Latin) is mixed. An
    // empty text leaves both counts at zero and also gives "FALSE".
    if (latin > 0 && cyrillic == 0)
        return std::string(kAlphabetLatin);
    if (cyrillic > 0 && latin == 0)
        return std::string(kAlphabetCyrillic);
    return std::string(kAlphabetMixed);
}

} // namespace

bool IsIpAddress(std::string_view text)
{
    return IsAddressWithFirstOctetUpTo(text, 255);
}

bool IsValidIpAddress(std::string_view text)
{
    return IsAddressWithFirstOctetUpTo(text, kLastUnicastFirstOctet);
}

bool IsMaskValid(std::string_view text)
{
    return std::find(kMasks.begin(), kMasks.end(), text) != kMasks.end();
}

bool IsGatewayInSubnet(std::string_view address, std::string_view mask, std::string_view gateway)
{
    if (!IsValidIpAddress(address) || !IsMaskValid(mask) || !IsValidIpAddress(gateway))
        return false;
    const std::uint32_t maskBits = IpToLongWord(mask);
    return (IpToLongWord(address) & maskBits) == (IpToLongWord(gateway) & maskBits);
}

bool IsMulticastAddress(std::string_view text)
{
    // A text without a dotted quad becomes 0, which lies below the range and gives false.
    const std::uint32_t number = IpToLongWord(text);
    return number >= kMulticastFirst && number <= kMulticastLast;
}

std::uint32_t IpToLongWord(std::string_view text)
{
    const auto octets = SplitBytes(text);
    return (std::uint32_t{octets[0]} << 24) | (std::uint32_t{octets[1]} << 16) |
           (std::uint32_t{octets[2]} << 8) | std::uint32_t{octets[3]};
}

std::array<std::uint8_t, 4> SplitBytes(std::string_view text)
{
    std::array<std::uint8_t, 4> octets{};
    const auto quad = FindDottedQuad(text);
    if (!quad)
        return octets;
    if (!quad->wholeText)
        throw AddressError();
    for (std::size_t i = 0; i < 4; ++i) {
        if (quad->groups[i] > 255)
            throw AddressError();
        octets[i] = static_cast<std::uint8_t>(quad->groups[i]);
    }
    return octets;
}

std::array<std::string, 4> SplitToOctetStrings(std::string_view text)
{
    const auto octets = SplitBytes(text);
    std::array<std::string, 4> texts;
    for (std::size_t i = 0; i < 4; ++i)
        texts[i] = std::to_string(octets[i]);
    return texts;
}

std::string DetectNameAlphabet(std::string_view text)
{
    return DetectAlphabet(text, kLatinNameSet);
}

std::string DetectTextAlphabet(std::string_view text)
{
    return DetectAlphabet(text, kLatinTextSet);
}

} // namespace vel::core
