#include "core/page_parsing.h"
#include "core/parameter_catalogue.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vel::core {
namespace {

class UnitPage : public ::testing::TestWithParam<const char*> {};

// Every value the read-out takes from a unit's configuration page, compared with the values
// the page shows, in read-out order.
TEST_P(UnitPage, EveryReadOutValue)
{
    const std::string base = GetParam();
    const std::string page = test::ReadFixture(base + "_uiadvanced.html");
    const std::vector<std::string> expected = test::FixtureLines(base + "_uiadvanced.expected");
    ASSERT_EQ(expected.size() + 1, core::catalogue::kReadOrder.size());
    for (std::size_t i = 1; i < core::catalogue::kReadOrder.size(); ++i) {
        const auto& entry = core::catalogue::kReadOrder[i];
        const std::string value = entry.by == core::catalogue::ReadBy::Select
                                      ? GetSelectValue(entry.name, page)
                                      : GetInputValue(entry.name, page);
        EXPECT_EQ(std::string(entry.name) + "=" + value, expected[i - 1]);
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, UnitPage, ::testing::Values("terminal", "central"));

} // namespace
} // namespace vel::core
