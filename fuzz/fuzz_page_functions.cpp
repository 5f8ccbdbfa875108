// Arbitrary page bytes and names against the page and address functions: none may crash, hang
// or throw, except the address conversions, which may throw AddressError only.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/address_rules.h"
#include "core/page_parsing.h"
#include "core/regex.h"

namespace {

using namespace vel::core;

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

bool IsLetterOrDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsWord(char c)
{
    return IsLetterOrDigit(c) || c == '_';
}

// Callers name parameters with letters and digits only.
std::string LettersAndDigits(const std::string& text)
{
    std::string name;
    for (const char c : text) {
        if (IsLetterOrDigit(c))
            name += c;
    }
    return name;
}

// The field rules read plainly, with every tag and list searched in full: the shortcuts of
// the real functions must not change an answer.
std::string PlainInputValue(const std::string& name, const std::string& page)
{
    static const Regex& tagPattern = *new Regex("<input[^>]*>");
    static const Regex& unquoted = *new Regex(R"(name=(\w+)[ \t\n\r\f]+.*value=(\w+)\b)");
    static const Regex& quoted = *new Regex(R"re(name=(\w+)[ \t\n\r\f]+.*value="([^>^"]+)")re");
    static const Regex& radio =
        *new Regex(R"(name=(\w+)[ \t\n\r\f]+.*value=(\w+)\b[ \t\n\r\f]+checked)");
    for (auto tag = tagPattern.Search(page); tag; tag = tagPattern.Next(page, *tag)) {
        const std::string_view text = tag->Group(0);
        const Regex& field = text.find("value=\"") != std::string_view::npos     ? quoted
                             : text.find("type=radio") != std::string_view::npos ? radio
                                                                                 : unquoted;
        const auto match = field.Search(text);
        if (match && match->Group(1) == name)
            return DecodeHtmlEntities(match->Group(2));
    }
    return {};
}

std::string PlainSelectValue(const std::string& name, const std::string& page)
{
    static const Regex& listPattern = *new Regex("<select.*</select>", Regex::Quantifiers::Lazy);
    static const Regex& option =
        *new Regex(R"(<option.*value=(\w+)\b[^>]*selected\b[^>]*>[^>]*</option>)");
    const Regex nameTest("<select[ \\t\\n\\r\\f]+.*name=\"?" + name + "\"?[^>]*>");
    std::string result;
    for (auto list = listPattern.Search(page); list; list = listPattern.Next(page, *list)) {
        if (!nameTest.Contains(list->Group(0)))
            continue;
        if (const auto selected = option.Search(list->Group(0)))
            result = selected->Group(1);
    }
    return result;
}

// The look-ups must stay linear in the page: they may examine at most this many bytes for
// each byte of the page (they examine about 2 to 7 on real and crafted pages), beyond a
// small allowance. A count of bytes, unlike a time budget, gives the same answer for an
// input on every run and on any machine.
constexpr std::uint64_t kScannedPerPageByte = 16;
constexpr std::uint64_t kScannedAllowance = 4096;

void RequireLinearWork(const PageScanMeter& meter, std::size_t pageSize)
{
    Require(meter.Bytes() <= kScannedAllowance + kScannedPerPageByte * pageSize);
}

void CheckPageFunctions(const std::string& name, const std::string& page)
{
    std::string input;
    std::string select;
    {
        const PageScanMeter meter;
        input = GetInputValue(name, page);
        select = GetSelectValue(name, page);
        RequireLinearWork(meter, page.size());
    }

    // The plain rules are themselves searched by backtracking; on large pages they would
    // spend the fuzzer's time, so the answers are compared on pages up to this size.
    constexpr std::size_t kLargestComparedPage = 8192;
    const bool compared = page.size() <= kLargestComparedPage;
    Require(!compared || input == PlainInputValue(name, page));
    Require(input.empty() || page.find("name=" + name) != std::string::npos);

    Require(!compared || select == PlainSelectValue(name, page));
    for (const char c : select)
        Require(IsWord(c));
    Require(select.empty() || page.find("<select") != std::string::npos);

    const std::string decoded = DecodeHtmlEntities(page);
    Require(decoded.size() <= page.size());
    Require(page.find("&#") != std::string::npos || decoded == page);

    const std::string character = CodeToChar(name);
    Require(character.empty() ||
            (character.size() == 1 && character[0] >= 32 && character[0] <= 126));

    if (const auto url = ParseStreamUrl(page)) {
        Require(url->streamType >= kStreamBrtpHost && url->streamType <= kStreamHttp);
        Require(url->streamType == kStreamHttp ? url->address == page : IsIpAddress(url->address));
    }
    if (const auto hostPort = SplitHostPort(page))
        Require(page.find(hostPort->address + ":" + hostPort->port) != std::string::npos);
}

void CheckAddressFunctions(const std::string& text, const std::string& other)
{
    const bool isIp = IsIpAddress(text);
    Require(!IsValidIpAddress(text) || isIp);
    Require(!IsMaskValid(text) || isIp);
    (void)IsGatewayInSubnet(text, other, text);
    (void)IsGatewayInSubnet(other, text, other);
    const std::string alphabet = DetectNameAlphabet(text);
    Require(alphabet == kAlphabetLatin || alphabet == kAlphabetCyrillic ||
            alphabet == kAlphabetMixed);
    Require(DetectTextAlphabet(text) != kAlphabetMixed || alphabet == kAlphabetMixed);
    try {
        const std::uint32_t number = IpToLongWord(text);
        const auto octets = SplitToOctetStrings(text);
        (void)IsMulticastAddress(text);
        const auto bytes = SplitBytes(text);
        Require(number == ((std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
                           (std::uint32_t{bytes[2]} << 8) | bytes[3]));
        if (isIp) {
            const std::string plain =
                octets[0] + "." + octets[1] + "." + octets[2] + "." + octets[3];
            Require(IsIpAddress(plain) && IpToLongWord(plain) == number);
        }
    } catch (const AddressError&) {
        Require(!isIp);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider provider(data, size);
    const std::string rawName = provider.ConsumeRandomLengthString(64);
    const std::string page = provider.ConsumeRemainingBytesAsString();

    CheckPageFunctions(LettersAndDigits(rawName), page);
    // Any other name is matched literally and must not disturb the search.
    {
        const PageScanMeter meter;
        (void)GetSelectValue(rawName, page);
        (void)GetInputValue(rawName, page);
        RequireLinearWork(meter, page.size());
    }
    CheckAddressFunctions(page, rawName);
    CheckAddressFunctions(rawName, page);
    return 0;
}
