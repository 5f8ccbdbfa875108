/*
 * Checks the two ways of reading a whole number from text. ToInteger reports a text it cannot take
 * as nullopt, while StrToInt throws an error that quotes it.
 */
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "core/integer_text.h"

namespace vel::core {
namespace {

TEST(ToInteger, TakesOnlyAWholeDecimalNumber)
{
    // The whole text must be the number, with no blanks around it. Leading zeros do not mean
    // octal, so 016 is 16, and 2147483648, one above the largest 32-bit int, is refused and not
    // wrapped.
    const struct {
        std::string text;
        std::optional<int> value;
    } cases[] = {
        {"24", 24},
        {"0", 0},
        {"016", 16},
        {"-8", -8},
        {"+5", 5},
        {"2147483647", 2147483647},
        {"2147483648", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"+-5", std::nullopt},
        {" 24", std::nullopt},
        {"24 ", std::nullopt},
        {"0x18", std::nullopt},
        {"24a", std::nullopt},
        {"abc", std::nullopt},
        {"1e2", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToInteger(c.text), c.value) << "'" << c.text << "'";
}

TEST(StrToInt, RaisesAnErrorQuotingTheText)
{
    EXPECT_EQ(StrToInt("40"), 40);
    const std::string texts[] = {"abc", "", "12 "};
    for (const std::string& text : texts) {
        try {
            (void)StrToInt(text);
            // Reached only if the call returned. Without this line a missing exception would let
            // the test pass.
            ADD_FAILURE() << "no error for '" << text << "'";
        } catch (const IntegerConversionError& e) {
            EXPECT_EQ(std::string(e.what()), "'" + text + "' is not a valid integer value");
        }
    }
}

} // namespace
} // namespace vel::core
