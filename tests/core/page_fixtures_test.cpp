#include "core/page_parsing.h"
#include "core/parameter_catalogue.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vel::ToolsUnit {
namespace {

std::string ReadFixture(const std::string& name)
{
    std::ifstream file(std::string(VEL_TEST_DATA_DIR) + "/fixtures/" + name, std::ios::binary);
    EXPECT_TRUE(file.is_open()) << name;
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

class UnitPage : public ::testing::TestWithParam<const char*> {};

// Every value the read-out takes from a unit's configuration page, compared with the values
// the page shows, in read-out order.
TEST_P(UnitPage, EveryReadOutValue)
{
    const std::string base = GetParam();
    const std::string page = ReadFixture(base + "_uiadvanced.html");
    const std::vector<std::string> expected = Lines(ReadFixture(base + "_uiadvanced.expected"));
    ASSERT_EQ(expected.size() + 1, catalogue::kReadOrder.size());
    for (std::size_t i = 1; i < catalogue::kReadOrder.size(); ++i) {
        const auto& entry = catalogue::kReadOrder[i];
        const std::string value = entry.by == catalogue::ReadBy::Select
                                      ? GetSelectValue(entry.name, page)
                                      : GetInputValue(entry.name, page);
        EXPECT_EQ(std::string(entry.name) + "=" + value, expected[i - 1]);
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, UnitPage, ::testing::Values("terminal", "central"));

} // namespace
} // namespace vel::ToolsUnit
