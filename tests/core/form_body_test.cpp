/*
 * Checks how settings become the body of a form request: each name and value is percent-encoded,
 * then the pairs are joined with = and &. PercentEncode is tested first with sample texts and then
 * with all 256 byte values, and BuildFormBody with whole lists of lines. The output is compared
 * character for character, including the choice of which marks stay unescaped and the upper-case
 * hex digits.
 */
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/form_body.h"

namespace vel::core {
namespace {

struct EncodeCase {
    std::string text;
    std::string encoded;
};

class PercentEncoding : public testing::TestWithParam<EncodeCase> {};

TEST_P(PercentEncoding, EscapesAsTheUnitExpects)
{
    EXPECT_EQ(PercentEncode(GetParam().text), GetParam().encoded);
}

// Escaping works on bytes, not characters, so a Cyrillic letter in UTF-8 gives two escapes. A
// blank becomes %20 and not a plus sign. The last case passes its length, 5, because its text
// starts with a NUL.
INSTANTIATE_TEST_SUITE_P(
    Texts, PercentEncoding,
    testing::Values(EncodeCase{"", ""}, EncodeCase{"B277b7", "B277b7"},
                    EncodeCase{"a_b~c", "a%5Fb%7Ec"},
                    EncodeCase{"rtp://0.0.0.0:5555", "rtp%3A%2F%2F0.0.0.0%3A5555"},
                    EncodeCase{"Зал 1", "%D0%97%D0%B0%D0%BB%201"}, EncodeCase{"a+b c", "a%2Bb%20c"},
                    EncodeCase{"!$'()*,-.", "!$'()*,-."},
                    EncodeCase{"uiradvanced.html", "uiradvanced.html"},
                    EncodeCase{std::string("\0\r\n\x7f\xff", 5), "%00%0D%0A%7F%FF"}));

TEST(PercentEncoding, EveryByteValueFallsIntoItsClass)
{
    // The printable characters that are escaped all the same; every byte up to the space
    // and from DEL up is escaped too.
    const std::string escapedPrintable = "\"#%&+/:;<=>?@[\\]^_`{|}~";
    // Guards the list above against a slip in its escaped quotes and backslash. The sum at the end
    // relies on it: of the 94 printable characters after the space, 94 - 23 = 71 stay as they are.
    ASSERT_EQ(escapedPrintable.size(), 23U);
    int passed = 0;
    for (int value = 0; value < 256; ++value) {
        const std::string byte(1, static_cast<char>(value));
        // Room for the percent sign, two hex digits and the closing NUL. The value 10 gives %0A,
        // with the leading zero kept.
        char hex[4];
        std::snprintf(hex, sizeof hex, "%%%02X", value);
        const bool escaped =
            value <= 0x20 || value >= 0x7F || escapedPrintable.find(byte) != std::string::npos;
        EXPECT_EQ(PercentEncode(byte), escaped ? std::string(hex) : byte) << "byte " << value;
        passed += escaped ? 0 : 1;
    }
    // Letters, digits and the nine marks ! $ ' ( ) * , - .
    EXPECT_EQ(passed, 26 + 26 + 10 + 9);
}

struct BodyCase {
    std::string name;
    std::vector<std::string> lines;
    std::string body;
};

void PrintTo(const BodyCase& bodyCase, std::ostream* out)
{
    *out << bodyCase.name;
}

class FormBody : public testing::TestWithParam<BodyCase> {};

// Only the first = of a line separates name from value, so C=x=y gives the value x=y and its
// second = is escaped. Lines with no = or with nothing before it are left out together with their
// &, while an empty value is kept as B=.
TEST_P(FormBody, JoinsTheEscapedPairsInListOrder)
{
    EXPECT_EQ(BuildFormBody(SettingsList(GetParam().lines)), GetParam().body);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, FormBody,
    testing::Values(
        BodyCase{"Empty", {}, ""},
        BodyCase{"EmptyValueAndFurtherEquals", {"A=1", "B=", "C=x=y"}, "A=1&B=&C=x%3Dy"},
        BodyCase{"LinesWithoutNameOrSeparatorAddNothing",
                 {"=5", "abc", "A=1", "", "=", "B=2", "xyz"},
                 "A=1&B=2"},
        BodyCase{"OnlyUnusableLines", {"=5", "abc"}, ""},
        BodyCase{"CyrillicValue", {"B244=80", "S98=Зал 1"}, "B244=80&S98=%D0%97%D0%B0%D0%BB%201"},
        BodyCase{"NamesAreEscapedToo", {"a b=c&d", "x_y=~"}, "a%20b=c%26d&x%5Fy=%7E"},
        BodyCase{"RepeatedNamesStayInOrder", {"A=1", "B=2", "A=3"}, "A=1&B=2&A=3"}),
    [](const testing::TestParamInfo<BodyCase>& info) { return info.param.name; });

} // namespace
} // namespace vel::core
