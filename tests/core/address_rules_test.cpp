/*
 * Pins down the address and name rules with tables of texts and expected verdicts. IsIpAddress,
 * IsValidIpAddress and IsGatewayInSubnet answer malformed text with false, while the conversions
 * give zeros for text without a dotted quad and raise AddressError for a malformed one. The
 * alphabet functions answer with the strings "ENG", "RU" or "FALSE". The tables are checked with
 * EXPECT macros, so one failing row does not hide the rows after it.
 */
#include "core/address_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vel::core {
namespace {

struct AddressCase {
    std::string text;
    bool isIp;
    bool isValid;
};

TEST(AddressChecks, DottedQuadMustBeTheWholeTextWithOctetsInRange)
{
    // Leading zeros are accepted up to three digits an octet, but blanks, line ends and a prefix
    // length are not. The row with a NUL passes its length of 8, because a plain literal would end
    // at the NUL and test the good address 1.2.3.4.
    const std::vector<AddressCase> cases = {
        {"192.168.1.1", true, true},
        {"192.168.001.010", true, true},
        {"0.0.0.0", true, true},
        {"127.0.0.1", true, true},
        {"223.255.255.255", true, true},
        {"224.0.0.0", true, false},
        {"224.0.0.1", true, false},
        {"255.255.255.255", true, false},
        {"10.0.0.255", true, true},
        {"10.0.0.256", false, false},
        {"256.1.1.1", false, false},
        {"1.2.300.4", false, false},
        {" 192.168.1.1", false, false},
        {"192.168.1.1 ", false, false},
        {"192.168.1.1\n", false, false},
        {"\t192.168.1.1", false, false},
        {"192.168.1.1.", false, false},
        {".192.168.1.1", false, false},
        {"1.2.3.4.5", false, false},
        {"1234.1.1.1", false, false},
        {"1.1.1.1234", false, false},
        {"192.168.1", false, false},
        {"192.168..1", false, false},
        {"a.b.c.d", false, false},
        {"192,168,1,1", false, false},
        {"", false, false},
        {"1.2.3.4x", false, false},
        {"192.168.1.1/24", false, false},
        {std::string("1.2.3.4\0", 8), false, false},
        // Arabic-Indic digit one (two bytes in UTF-8) is no digit here.
        {"1.2.3.\xD9\xA1", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsIpAddress(c.text), c.isIp) << '"' << c.text << '"';
        EXPECT_EQ(IsValidIpAddress(c.text), c.isValid) << '"' << c.text << '"';
    }
}

// Expects ones from 0 to 32. Zero is handled apart because a shift by 32 is undefined. For 20 the
// shift is 12, the bits are 0xFFFFF000 and the text is 255.255.240.0.
std::string MaskWithLeadingOnes(int ones)
{
    const std::uint32_t bits = ones == 0 ? 0 : ~std::uint32_t{0} << (32 - ones);
    return std::to_string(bits >> 24) + "." + std::to_string((bits >> 16) & 0xFF) + "." +
           std::to_string((bits >> 8) & 0xFF) + "." + std::to_string(bits & 0xFF);
}

TEST(AddressChecks, EveryContiguousMaskWrittenWithoutLeadingZerosIsValid)
{
    for (int ones = 0; ones <= 32; ++ones)
        EXPECT_TRUE(IsMaskValid(MaskWithLeadingOnes(ones))) << MaskWithLeadingOnes(ones);
}

TEST(AddressChecks, OtherMaskTextsAreRefused)
{
    const std::vector<std::string> refused = {
        "",
        "255.255.255.00",
        "255.255.255.000",
        "255.255.255.1",
        "255.0.255.0",
        "0.255.255.255",
        "255.255.254.255",
        "255.255.255.0 ",
        " 255.255.255.0",
        "255.255.255",
        "255.255.255.0.0",
        "255.255.256.0",
        "255.255.255.253",
        "255.255.127.0",
        "024.0.0.0",
        "/24",
        "24",
    };
    for (const auto& text : refused)
        EXPECT_FALSE(IsMaskValid(text)) << '"' << text << '"';
}

struct GatewayCase {
    std::string address;
    std::string mask;
    std::string gateway;
    bool inSubnet;
};

TEST(AddressChecks, GatewayMustBeValidAndInTheAddressNetwork)
{
    const std::vector<GatewayCase> cases = {
        {"192.168.1.10", "255.255.255.0", "192.168.1.1", true},
        {"192.168.1.10", "255.255.255.0", "192.168.1.254", true},
        {"192.168.1.10", "255.255.255.0", "192.168.2.1", false},
        {"192.168.1.10", "255.255.255.0", "", false},
        {"192.168.1.10", "255.255.255.1", "192.168.1.1", false},
        {"192.168.1.10", "255.255.0.0", "192.168.2.1", true},
        {"192.168.1.10", "255.255.255.252", "192.168.1.9", true},
        {"192.168.1.10", "255.255.255.252", "192.168.1.12", false},
        {"192.168.1.10", "0.0.0.0", "10.0.0.1", true},
        {"192.168.1.10", "255.255.255.255", "192.168.1.10", true},
        {"192.168.1.10", "255.255.255.255", "192.168.1.11", false},
        {"192.168.001.010", "255.255.255.0", "192.168.1.1", true},
        // The gateway must be a valid host address, even in the right network.
        {"224.0.0.10", "255.255.255.0", "224.0.0.1", false},
        {"192.168.1.10", "255.255.255.0", "192.168.1.1 ", false},
        {"192.168.1.10", "255.255.255.0", "192.168.1.1x", false},
        {"", "255.255.255.0", "192.168.1.1", false},
        {"192.168.1.300", "255.255.255.0", "192.168.1.1", false},
        {"192.168.1.10", "", "192.168.1.1", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsGatewayInSubnet(c.address, c.mask, c.gateway), c.inSubnet)
            << c.address << " / " << c.mask << " via " << c.gateway;
    }
}

TEST(AddressChecks, GatewayCheckNeverRaises)
{
    EXPECT_NO_THROW((void)IsGatewayInSubnet("1.2.3.4x", "255.0.0.0", "1.2.3.4"));
    EXPECT_NO_THROW((void)IsGatewayInSubnet("1.2.3.4", "255.0.0.0", "1.2.3.999"));
}

TEST(AddressChecks, MulticastRangeLeavesOutTheLocalBlock)
{
    const std::vector<std::pair<std::string, bool>> cases = {
        {"224.0.0.0", false}, {"224.0.0.255", false},     {"224.0.1.0", true},
        {"224.0.1.1", true},  {"230.1.2.3", true},        {"239.255.255.255", true},
        {"240.0.0.0", false}, {"223.255.255.255", false}, {"192.168.1.1", false},
        {"", false},          {"no address", false},      {"224.000.001.000", true},
        {"0.0.0.0", false},
    };
    for (const auto& [text, multicast] : cases)
        EXPECT_EQ(IsMulticastAddress(text), multicast) << '"' << text << '"';
}

TEST(AddressConversions, AddressNumberHasTheFirstOctetMostSignificant)
{
    EXPECT_EQ(IpToLongWord("192.168.1.1"), 0xC0A80101u);
    EXPECT_EQ(IpToLongWord("10.0.0.1"), 0x0A000001u);
    EXPECT_EQ(IpToLongWord("255.255.255.255"), 0xFFFFFFFFu);
    EXPECT_EQ(IpToLongWord("0.0.0.0"), 0u);
    EXPECT_EQ(IpToLongWord(""), 0u);
    EXPECT_EQ(IpToLongWord("no digits here"), 0u);
    EXPECT_EQ(IpToLongWord("192.168"), 0u);
}

TEST(AddressConversions, SplitBytesGivesOctetsOrZerosWithoutAQuad)
{
    using Octets = std::array<std::uint8_t, 4>;
    EXPECT_EQ(SplitBytes("192.168.001.010"), (Octets{192, 168, 1, 10}));
    EXPECT_EQ(SplitBytes("0.0.0.255"), (Octets{0, 0, 0, 255}));
    EXPECT_EQ(SplitBytes(""), (Octets{0, 0, 0, 0}));
    EXPECT_EQ(SplitBytes("abc"), (Octets{0, 0, 0, 0}));
    // Three octets make no quad, so the result is zeros and no error.
    EXPECT_EQ(SplitBytes("1.2.3"), (Octets{0, 0, 0, 0}));
}

TEST(AddressConversions, MalformedQuadRaisesTheAddressError)
{
    // Each text holds something close to a full quad, spoilt by an octet that is too large or by
    // extra characters. That is what separates these from "1.2.3" or "abc", which give zeros.
    const std::vector<std::string> malformed = {
        "1.2.3.4a",  "1.2.3.300",  "300.1.1.1", " 1.2.3.4",  "1.2.3.4 ",
        "1.2.3.4.5", "1234.1.1.1", "x1.2.3.4",  "1.2.3.4\n",
    };
    for (const auto& text : malformed) {
        try {
            (void)SplitBytes(text);
            // Reached only when SplitBytes returns without raising.
            ADD_FAILURE() << "no error for \"" << text << '"';
        } catch (const AddressError& error) {
            EXPECT_STREQ(error.what(), "SplitBytes: Неправильный IP-адрес!");
        }
        // For the other three functions just the error type is checked, not its text.
        EXPECT_THROW((void)IpToLongWord(text), AddressError) << text;
        EXPECT_THROW((void)IsMulticastAddress(text), AddressError) << text;
        EXPECT_THROW((void)SplitToOctetStrings(text), AddressError) << text;
        // The two checks take the same texts without raising, so they can be called before a
        // conversion to guard it.
        EXPECT_NO_THROW((void)IsIpAddress(text));
        EXPECT_NO_THROW((void)IsValidIpAddress(text));
    }
}

TEST(AddressConversions, AddressErrorIsAGeneralRuntimeError)
{
    // Code that catches std::runtime_error therefore catches an AddressError too.
    EXPECT_THROW((void)SplitBytes("9.9.9.999"), std::runtime_error);
}

TEST(AddressConversions, OctetStringsDropLeadingZeros)
{
    using Texts = std::array<std::string, 4>;
    EXPECT_EQ(SplitToOctetStrings("192.168.001.010"), (Texts{"192", "168", "1", "10"}));
    // An octet of zeros alone shrinks to a single "0" and never to an empty string.
    EXPECT_EQ(SplitToOctetStrings("000.00.0.255"), (Texts{"0", "0", "0", "255"}));
    EXPECT_EQ(SplitToOctetStrings(""), (Texts{"0", "0", "0", "0"}));
}

// asName is the verdict of DetectNameAlphabet and asText that of DetectTextAlphabet. "FALSE" is a
// string like the other two, so it must be compared as text.
struct AlphabetCase {
    std::string text;
    std::string asName;
    std::string asText;
};

TEST(NameAlphabet, VerdictsForNamesAndTexts)
{
    // Latin letters pass in both cases and may mix with digits, '_' and '-'; Russian passes only
    // in lower case and with nothing else, so "блок1" fails. The verdicts differ only for "a.b"
    // and "a,b", since a text may hold a dot or comma beside Latin letters. Broken UTF-8, such as
    // a lone \xD0, is refused without an error.
    const std::vector<AlphabetCase> cases = {
        {"Unit_1", "ENG", "ENG"},
        {"UNIT-2", "ENG", "ENG"},
        {"unit", "ENG", "ENG"},
        {"0123", "ENG", "ENG"},
        {"_-", "ENG", "ENG"},
        {"блок", "RU", "RU"},
        {"ёжик", "RU", "RU"},
        {"съезд", "RU", "RU"},
        {"Блок", "FALSE", "FALSE"},
        {"БЛОК", "FALSE", "FALSE"},
        {"Ёж", "FALSE", "FALSE"},
        {"unitблок", "FALSE", "FALSE"},
        {"блок1", "FALSE", "FALSE"},
        {"unit 1", "FALSE", "FALSE"},
        {"", "FALSE", "FALSE"},
        {"a.b", "FALSE", "ENG"},
        {"a,b", "FALSE", "ENG"},
        {"блок.", "FALSE", "FALSE"},
        {"Hall 1", "FALSE", "FALSE"},
        {"unit!", "FALSE", "FALSE"},
        {"caf\xC3\xA9", "FALSE", "FALSE"},
        {"\xD0", "FALSE", "FALSE"},
        {"\xD0\xB1\xD0", "FALSE", "FALSE"},
        {"abc\xFF", "FALSE", "FALSE"},
        {"\xFF\xFE", "FALSE", "FALSE"},
        {std::string("ab\0c", 4), "FALSE", "FALSE"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DetectNameAlphabet(c.text), c.asName) << '"' << c.text << '"';
        EXPECT_EQ(DetectTextAlphabet(c.text), c.asText) << '"' << c.text << '"';
    }
}

TEST(NameAlphabet, EveryLowerCaseRussianLetterIsCyrillic)
{
    const std::string letters = "абвгдеёжзийклмнопрстуфхцчшщьъыэюя";
    // Each of these letters takes two bytes in UTF-8, so the loop steps by two and cuts out one
    // whole letter at a time.
    for (std::size_t i = 0; i < letters.size(); i += 2)
        EXPECT_EQ(DetectNameAlphabet(letters.substr(i, 2)), "RU") << letters.substr(i, 2);
    // The whole alphabet together must pass as well, not just single letters.
    EXPECT_EQ(DetectNameAlphabet(letters), "RU");
    // Neighbours of the set in UTF-8: capital Я, ѐ and ђ.
    for (const std::string other : {"\xD0\xAF", "\xD1\x90", "\xD1\x92"})
        EXPECT_EQ(DetectNameAlphabet(other), "FALSE") << other;
}

TEST(NameAlphabet, EveryAsciiCharacterOutsideTheSetsIsRefused)
{
    const std::string nameSet = "abcdefghijklmnopqrstuvwxyz0123456789_-";
    // Covers control characters too: std::string(1, c) keeps even code 0 as a one-character
    // string, which must be refused.
    for (int code = 0; code < 128; ++code) {
        const char c = static_cast<char>(code);
        // Folds capitals by hand so that nameSet needs only lower case: 'Q' becomes 'q' and is
        // found, while '[' stays as it is and is not.
        const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        const bool inName = nameSet.find(lower) != std::string::npos;
        // A dot or comma is the only difference between the two functions for a single ASCII
        // character.
        const bool inText = inName || c == ',' || c == '.';
        EXPECT_EQ(DetectNameAlphabet(std::string(1, c)), inName ? "ENG" : "FALSE") << code;
        EXPECT_EQ(DetectTextAlphabet(std::string(1, c)), inText ? "ENG" : "FALSE") << code;
    }
}

} // namespace
} // namespace vel::core
