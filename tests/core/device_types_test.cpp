/*
 * Checks the table that maps device type codes to type names: its rows and their order, the lookup
 * by key and the making of keys from codes. A code without a row gives an empty name, not an
 * error.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/device_types.h"

namespace vel::core {
namespace {

TEST(DeviceTypes, RowsInTheirOrder)
{
    const std::vector<std::string> expected = {
        "0=ВЕЛ-500 ТН",     "4=ВЕЛ-500 ГЛ",    "6=ВЕЛ-500 ТН",
        "240=ВЕЛ-500 ТН/Ф", "241=ВЕЛ-500 ДКС", "242=ВЕЛ-500 ГЛ-Р",
    };
    EXPECT_EQ(DeviceTypes().Lines(), expected);
}

struct TypeCase {
    unsigned char code;
    const char* typeName;
};

class TypeLookup : public testing::TestWithParam<TypeCase> {};

TEST_P(TypeLookup, NamesTheCode)
{
    EXPECT_EQ(LookupDeviceType(TypeCodeKey(GetParam().code)), GetParam().typeName);
}

// Cases are named by code, because 0 and 6 share a type name and test names must be unique.
INSTANTIATE_TEST_SUITE_P(Codes, TypeLookup,
                         testing::Values(TypeCase{0, "ВЕЛ-500 ТН"}, TypeCase{4, "ВЕЛ-500 ГЛ"},
                                         TypeCase{6, "ВЕЛ-500 ТН"}, TypeCase{240, "ВЕЛ-500 ТН/Ф"},
                                         TypeCase{241, "ВЕЛ-500 ДКС"},
                                         TypeCase{242, "ВЕЛ-500 ГЛ-Р"}, TypeCase{1, ""},
                                         TypeCase{5, ""}, TypeCase{243, ""}, TypeCase{255, ""}),
                         [](const auto& info) { return std::to_string(info.param.code); });

TEST(DeviceTypes, KeyIsDecimalWithoutLeadingZeros)
{
    EXPECT_EQ(TypeCodeKey(0), "0");
    EXPECT_EQ(TypeCodeKey(4), "4");
    EXPECT_EQ(TypeCodeKey(255), "255");
}

TEST(DeviceTypes, KeyMustMatchAWholeName)
{
    // 24 is the start of 240 and 2400 extends it, so a match on part of a key would show up here;
    // the last entry is a type name, not a key.
    for (const char* key : {"04", "00", "24", "2400", " 4", "", "ВЕЛ-500 ТН"})
        EXPECT_EQ(LookupDeviceType(key), "") << '"' << key << '"';
}

} // namespace
} // namespace vel::core
