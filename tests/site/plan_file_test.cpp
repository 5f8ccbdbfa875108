/*
 * Feeds ParsePlan whole files as strings and checks the rows, edits, recorded columns, note and
 * error it returns, then checks SameCell on pairs of cell texts. Accepted files show how headers,
 * blank lines, encodings and protected cells are read. Refused files must give an error naming the
 * line, and the column where there is one, together with no rows. Nothing here contacts a unit.
 */
#include <gtest/gtest.h>

#include "core/field_edit.h"
#include "site/plan_file.h"

namespace vel::site {
namespace {

TEST(ParsePlan, TakesRowsWithTheirEditsInColumnOrder)
{
    const ParsedPlan plan = ParsePlan("address,mac,DHCPNameEdit,VolumeEdit,StreamTypeEdit\r\n"
                                      "10.0.0.5,00:1a:2b:00:00:0f,hall1,40,1\r\n"
                                      "\r\n"
                                      "010.0.0.6,,,,\r\n"
                                      "10.0.0.7,00-1A-2B-00-00-10,  hall3 ,,\n");
    ASSERT_EQ(plan.error, "");
    EXPECT_EQ(plan.note, "");
    ASSERT_EQ(plan.rows.size(), 3u);
    EXPECT_EQ(plan.rows[0].line, 2);
    EXPECT_EQ(plan.rows[0].mac, "00:1A:2B:00:00:0F");
    ASSERT_EQ(plan.rows[0].edits.size(), 3u);
    core::WindowFields fields;
    for (const PlanEdit& edit : plan.rows[0].edits)
        edit.edit(fields);
    EXPECT_EQ(fields.terminal.dhcpName, "hall1");
    EXPECT_EQ(fields.terminal.volume, "40");
    EXPECT_EQ(fields.terminal.streamType, 1);
    // Lines as an editor counts them: the blank line 3 counts.
    EXPECT_EQ(plan.rows[1].line, 4);
    EXPECT_EQ(plan.rows[1].address, "10.0.0.6");
    EXPECT_TRUE(plan.rows[1].edits.empty());
    EXPECT_EQ(plan.rows[1].mac, "");
    EXPECT_EQ(plan.rows[2].mac, "00:1A:2B:00:00:10");
    core::WindowFields trimmed;
    // Only the name cell of this row is filled, so its edit is the first one although mac stands
    // before it in the header.
    plan.rows[2].edits.at(0).edit(trimmed);
    EXPECT_EQ(trimmed.terminal.dhcpName, "hall3");
}

// An inventory saved by Excel's "CSV UTF-8" in a Russian locale: BOM, semicolons, names in
// another case with blanks, trailing empty columns, a row of separators only, cells made
// inert by the inventory.
TEST(ParsePlan, TakesAnInventoryAsASpreadsheetSavedIt)
{
    // Header names match whatever their case and surrounding blanks, so dhcpnameedit comes back as
    // DHCPNameEdit. Columns that set nothing are accepted too: type, S98 and B0 are kept as
    // recorded values, while Result and MESSAGE appear in neither list.
    const ParsedPlan plan =
        ParsePlan("\xEF\xBB\xBF\"address\"; Mac ;type;Result;MESSAGE;dhcpnameedit;S98;B0;;\r\n"
                  "10.0.0.5;;VELTN;0;;'-hall;'=x;10;;\r\n"
                  ";;;;;;;;;\r\n"
                  "10.0.0.6;00:1A:2B:00:00:01;;1;Ошибка авторизации;;;;;\r\n");
    ASSERT_EQ(plan.error, "");
    ASSERT_EQ(plan.rows.size(), 2u);
    const PlanRow& first = plan.rows[0];
    ASSERT_EQ(first.edits.size(), 1u);
    EXPECT_EQ(first.edits[0].field, "DHCPNameEdit");
    // The apostrophe that makes a cell inert is taken off again: '-hall is read as -hall, and '=x
    // as =x.
    EXPECT_EQ(first.edits[0].value, "-hall");
    ASSERT_EQ(first.recorded.size(), 3u);
    EXPECT_EQ(first.recorded[0].column, "type");
    EXPECT_EQ(first.recorded[1].column, "S98");
    EXPECT_EQ(first.recorded[1].value, "=x");
    EXPECT_EQ(first.recorded[2].column, "B0");
    EXPECT_EQ(plan.rows[1].line, 4);
    EXPECT_EQ(plan.rows[1].mac, "00:1A:2B:00:00:01");
    EXPECT_TRUE(plan.rows[1].edits.empty());
    // This row has a Result and a MESSAGE filled in, and neither of them is recorded.
    EXPECT_TRUE(plan.rows[1].recorded.empty());
}

TEST(ParsePlan, ReadsWindows1251AndSaysSo)
{
    // "Зал" in Windows-1251, which is no UTF-8.
    const ParsedPlan plan = ParsePlan("address;SNMPLocEdit\r\n10.0.0.5;\xC7\xE0\xEB\r\n");
    ASSERT_EQ(plan.error, "");
    EXPECT_NE(plan.note.find("Windows-1251"), std::string::npos);
    ASSERT_EQ(plan.rows.at(0).edits.size(), 1u);
    // The value is held as UTF-8 whatever the file used: the three Windows-1251 bytes become six.
    EXPECT_EQ(plan.rows[0].edits[0].value, "\xD0\x97\xD0\xB0\xD0\xBB");
}

TEST(ParsePlan, AVolumeIsJudgedAgainstTheUnitLater)
{
    const ParsedPlan plan = ParsePlan("address,VolumeEdit\n10.0.0.5,loud\n");
    ASSERT_EQ(plan.error, "");
    const PlanEdit& volume = plan.rows.at(0).edits.at(0);
    // A bad volume does not fail the plan. The edit is kept with no callable and with its own
    // error, so code that applies edits must test edit.edit before calling it.
    EXPECT_FALSE(volume.edit);
    EXPECT_NE(volume.error.find("VolumeEdit"), std::string::npos) << volume.error;
}

TEST(ParsePlan, RefusesNamingLineAndColumn)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "line 1: the header line is missing"},
        {"addr,VolumeEdit\n", "line 1: unknown column \"addr\""},
        {"VolumeEdit,address\n", "line 1: the first column must be \"address\""},
        {"address,Volume\n", "line 1: unknown column \"Volume\""},
        {"address,,VolumeEdit\n", "line 1: column 2 has no name"},
        {"address,VolumeEdit,volumeedit\n", "line 1: column \"VolumeEdit\" appears twice"},
        {"address,Vol\x1b[2Jume\n", "line 1: unknown column \"Vol\\x1b[2Jume\""},
        {"address,VolumeEdit\n10.0.0.5,40\n\n10.0.0.300,40\n",
         "line 4, column address: \"10.0.0.300\" is not a valid unit address"},
        {"address,VolumeEdit\n10.0.0.5,40\n10.0.0.05,41\n",
         "line 3, column address: 10.0.0.5 is also on line 2"},
        {"address,mac\n10.0.0.5,00:1A:2B:00:00\n", "line 2, column mac: \"00:1A:2B:00:00\""},
        {"address,VolumeEdit\n10.0.0.5\n", "line 2: 1 columns, the header has 2"},
        {"address,StreamTypeEdit\n10.0.0.5,4\n", "line 2, column StreamTypeEdit: bad value"},
        {"address,IsIpAddressStatic\n10.0.0.5,2\n", "line 2, column IsIpAddressStatic"},
        {"address,VolumeEdit\n10.0.0.5,\"40\n", "line 2: a quoted field is not closed"},
    };
    for (const auto& [text, why] : cases) {
        SCOPED_TRACE(text);
        const ParsedPlan plan = ParsePlan(text);
        EXPECT_NE(plan.error.find(why), std::string::npos) << plan.error;
        EXPECT_TRUE(plan.rows.empty());
    }
}

TEST(SameCell, NumbersAsASpreadsheetRewritesThem)
{
    // Cells that read as numbers are equal by value, so 016 is 16 and 1.10 is 1.1, but 1.01 is
    // another number. Other text must match exactly, down to a trailing blank, and an empty cell
    // is not zero.
    EXPECT_TRUE(SameCell("16", "16"));
    EXPECT_TRUE(SameCell("016", "16"));
    EXPECT_TRUE(SameCell("1.1", "1.10"));
    EXPECT_TRUE(SameCell("hall", "hall"));
    EXPECT_FALSE(SameCell("16", "17"));
    EXPECT_FALSE(SameCell("1.1", "1.01"));
    EXPECT_FALSE(SameCell("hall ", "hall"));
    EXPECT_FALSE(SameCell("", "0"));
}

} // namespace
} // namespace vel::site
