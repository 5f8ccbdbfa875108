/*
 * Checks the list of "name=value" lines that settings are kept in: lookup, storing, joining to
 * text, and the splitting of a single line. The cases share no state. Together they fix the rule
 * that the first "=" ends the name, so a value may contain "=" itself.
 */
#include "core/settings_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vel::core {
namespace {

TEST(SettingsList, LookUpIsExactAndAbsentNamesGiveEmptyText)
{
    const SettingsList list({"B0=192", "b0=7", "S98=Hall=1", "S900=", "no separator"});
    EXPECT_EQ(list.Value("B0"), "192");
    EXPECT_EQ(list.Value("b0"), "7");
    EXPECT_EQ(list.Value("S98"), "Hall=1");
    EXPECT_EQ(list.Value("S900"), "");
    EXPECT_TRUE(list.Contains("S900"));
    // An absent name reads the same as the empty value of S900 above; Contains tells the two
    // apart.
    EXPECT_EQ(list.Value("B1"), "");
    EXPECT_FALSE(list.Contains("B1"));
    EXPECT_FALSE(list.Contains("no separator"));
    EXPECT_FALSE(list.Contains("B"));
}

TEST(SettingsList, StoringReplacesTheFirstLineOrAppends)
{
    // B0 occurs twice: storing 10 rewrites the line at index 0 and leaves "B0=3" alone, while S900
    // has no line yet and goes to the end.
    SettingsList list({"B0=1", "B1=2", "B0=3"});
    list.SetValue("B0", "10");
    list.SetValue("S900", "");
    list.SetValue("B1", "Hall=1");
    EXPECT_EQ(list.Lines(), (std::vector<std::string>{"B0=10", "B1=Hall=1", "B0=3", "S900="}));
    EXPECT_EQ(list.Size(), 4u);
}

TEST(SettingsList, JoinEndsEveryLine)
{
    SettingsList list;
    EXPECT_TRUE(list.Empty());
    EXPECT_EQ(list.Join("\r\n"), "");
    list.Append("VELTYPE=VELTN");
    list.SetValue("B0", "");
    EXPECT_EQ(list.Join("\r\n"), "VELTYPE=VELTN\r\nB0=\r\n");
    list.Clear();
    EXPECT_TRUE(list.Empty());
}

TEST(SplitLine, AtTheFirstSeparator)
{
    const NameValue nv = SplitLine("S800=rtp://a=b");
    EXPECT_TRUE(nv.hasSeparator);
    EXPECT_EQ(nv.name, "S800");
    EXPECT_EQ(nv.value, "rtp://a=b");
    EXPECT_FALSE(SplitLine("plain").hasSeparator);
    EXPECT_EQ(SplitLine("=x").name, "");
    EXPECT_TRUE(SplitLine("=x").hasSeparator);
}

} // namespace
} // namespace vel::core
