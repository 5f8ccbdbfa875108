/*
 * Checks the rules that tidy and judge the text of the address, name, location and stream fields.
 * Each test walks a table of inputs, passes every row to the rule under test and compares the
 * result, streaming the input into the message so that a failing row can be told from its
 * neighbours. The tests share no state and need no order. The tables are the specification: a
 * changed rule shows up as a row whose expected value no longer fits.
 */
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "core/field_rules.h"
#include "core/window_fields.h"

namespace vel::core {
namespace {

TEST(TrimmedText, RemovesBlanksAndControlCharactersAtBothEndsOnly)
{
    const struct {
        // A std::string and not a const char*, because one row has NUL bytes at both ends. It is
        // built with an explicit length of 3, as a plain literal would end at its first NUL and
        // test an empty text.
        std::string text;
        std::string trimmed;
    } cases[] = {
        {"  192.168.0.1 ", "192.168.0.1"},
        {"\t\r\n192.168.0.1\x01\x1f", "192.168.0.1"},
        {std::string("\0x\0", 3), "x"},
        {"a b", "a b"},
        {"", ""},
        {" \t ", ""},
        {"\x7f", "\x7f"},                                 // DEL is above 32 and stays
        {"\xc2\xa0name\xc2\xa0", "\xc2\xa0name\xc2\xa0"}, // so does a no-break space
        {" Зал ", "Зал"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TrimmedText(c.text), c.trimmed) << c.text;
}

TEST(TrimKeepingCaret, CaretBeyondColumnOneKeepsItsColumnWithinTheText)
{
    const struct {
        std::string text;
        int caret;
        bool changed;
        std::string trimmed;
        std::optional<int> newCaret;
    } cases[] = {
        {"192.168.0.1 ", 12, true, "192.168.0.1", 11},   // blank typed at the end
        {"192.168.0.1   ", 14, true, "192.168.0.1", 11}, // pasted blanks
        {"  192.168.0.1", 2, true, "192.168.0.1", 2},    // column kept, not shifted
        {"192.168.0.1 ", 5, true, "192.168.0.1", 5},
        {" 192.168.0.1", 1, true, "192.168.0.1", std::nullopt}, // the toolkit decides
        {"ab ", 0, true, "ab", std::nullopt},
        {"x\t", 2, true, "x", 1},
        {"блок ", 5, true, "блок", 4}, // columns count characters, not bytes
        {"192.168.0.1", 4, false, "192.168.0.1", std::nullopt},
    };
    for (const auto& c : cases) {
        const TrimOutcome outcome = TrimKeepingCaret(c.text, c.caret);
        EXPECT_EQ(outcome.changed, c.changed) << c.text;
        EXPECT_EQ(outcome.text, c.trimmed) << c.text;
        EXPECT_EQ(outcome.caret, c.newCaret) << c.text << " caret " << c.caret;
    }
}

TEST(CheckAddressFields, ChecksAllThreeAndTakesAnEmptyGatewayAsValid)
{
    const struct {
        const char* address;
        const char* mask;
        const char* gateway;
        bool addressValid, maskValid, gatewayValid;
    } cases[] = {
        {"192.168.1.10", "255.255.255.0", "192.168.1.1", true, true, true},
        {"192.168.1.10", "255.255.255.0", "192.168.2.1", true, true, false},
        {"192.168.1.10", "255.255.255.1", "192.168.1.1", true, false, false},
        {"192.168.1.10", "255.255.255.0", "", true, true, true},
        {"", "", "", false, false, true},
        {"bad", "255.255.255.00", "", false, false, true},
        {"224.0.0.1", "255.255.255.0", "224.0.0.2", false, true, false},
        {"192.168.001.010", "255.255.0.0", "192.168.200.1", true, true, true},
        {"10.0.0.5", "0.0.0.0", "172.16.0.1", true, true, true}, // every gateway is inside /0
    };
    for (const auto& c : cases) {
        const AddressVerdicts v = CheckAddressFields(c.address, c.mask, c.gateway);
        EXPECT_EQ(v.address, c.addressValid) << c.address;
        EXPECT_EQ(v.mask, c.maskValid) << c.mask;
        EXPECT_EQ(v.gateway, c.gatewayValid) << c.address << " " << c.mask << " " << c.gateway;
    }
}

TEST(NameAndLocation, OnlyLatinTextsAreValid)
{
    // A location takes the dot and the comma as well, which a name refuses. Neither may be empty
    // or hold a blank.
    const struct {
        const char* text;
        bool name, location;
    } cases[] = {
        {"Unit_1", true, true},   {"UNIT-2", true, true}, {"hall.2,left", false, true},
        {"a.b", false, true},     {"блок", false, false}, {"unit блок", false, false},
        {"unit 1", false, false}, {"", false, false},     {"unit!", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsNameValid(c.text), c.name) << c.text;
        EXPECT_EQ(IsLocationValid(c.text), c.location) << c.text;
    }
}

TEST(IsStreamAddressEnabled, OnlyEntriesAfterTheFirstNeedAnAddress)
{
    EXPECT_FALSE(IsStreamAddressEnabled(kNoSelection));
    EXPECT_FALSE(IsStreamAddressEnabled(kStreamTypeUnicast));
    EXPECT_TRUE(IsStreamAddressEnabled(kStreamTypeMulticast));
    EXPECT_TRUE(IsStreamAddressEnabled(kStreamTypeRequest));
    EXPECT_TRUE(IsStreamAddressEnabled(kStreamTypeHttp));
    // One function serves both selection lists, so it can go only by the position of the entry.
    // The request entry needs no address here but does in the stream type list above, as the two
    // constants differ in value.
    EXPECT_FALSE(IsStreamAddressEnabled(kConnTypeRequest));
    EXPECT_TRUE(IsStreamAddressEnabled(kConnTypeMulticast));
}

} // namespace
} // namespace vel::core
