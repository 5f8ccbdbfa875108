/*
 * Compares Base64Encode with known results, first on short strings in a parameterised suite and
 * then on one string holding all 256 byte values.
 */
#include <string>

#include <gtest/gtest.h>

#include "device/base64.h"

namespace vel::device {
namespace {

struct Base64Case {
    std::string bytes;
    std::string encoded;
};

class Base64Encoding : public testing::TestWithParam<Base64Case> {};

TEST_P(Base64Encoding, GivesTheStandardAlphabetWithPadding)
{
    EXPECT_EQ(Base64Encode(GetParam().bytes), GetParam().encoded);
}

// The lengths cover each remainder by three: "f" ends in "==", "fo" in "=", "foo" in no padding.
// The last case passes its length 3 explicitly, since its leading NUL would otherwise end the
// string.
INSTANTIATE_TEST_SUITE_P(
    KnownVectors, Base64Encoding,
    testing::Values(Base64Case{"", ""}, Base64Case{"f", "Zg=="}, Base64Case{"fo", "Zm8="},
                    Base64Case{"foo", "Zm9v"}, Base64Case{"foob", "Zm9vYg=="},
                    Base64Case{"fooba", "Zm9vYmE="}, Base64Case{"foobar", "Zm9vYmFy"},
                    Base64Case{":secret12", "OnNlY3JldDEy"}, Base64Case{":", "Og=="},
                    Base64Case{":Пароль№1", "OtCf0LDRgNC+0LvRjOKEljE="},
                    Base64Case{std::string("\0\xff\xfe", 3), "AP/+"}));

TEST(Base64Encoding, CoversEveryByteValueWithoutLineBreaks)
{
    std::string bytes;
    // The counter is an int because a byte-sized one would wrap after 255 and never reach 256. The
    // 256 bytes make 85 groups of three and one byte over, hence the closing "==".
    for (int value = 0; value < 256; ++value)
        bytes.push_back(static_cast<char>(value));
    EXPECT_EQ(Base64Encode(bytes),
              "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4OTo7P"
              "D0+P0BBQkNERUZHSElKS0xNTk9QUVJTVFVWV1hZWltcXV5fYGFiY2RlZmdoaWprbG1ub3BxcnN0dXZ3eHl6"
              "e3x9fn+AgYKDhIWGh4iJiouMjY6PkJGSk5SVlpeYmZqbnJ2en6ChoqOkpaanqKmqq6ytrq+wsbKztLW2t7i5"
              "uru8vb6/wMHCw8TFxsfIycrLzM3Oz9DR0tPU1dbX2Nna29zd3t/g4eLj5OXm5+jp6uvs7e7v8PHy8/T19vf4"
              "+fr7/P3+/w==");
}

} // namespace
} // namespace vel::device
