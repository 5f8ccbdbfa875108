/*
 * Runs CheckPlan on CSV text held in the test and looks at what comes back: either rows with
 * ready-made edits or one error and no rows. Edits are callables, so the accepted plan is judged
 * by applying them to a WindowFields and reading the fields. The refused plans are a table of
 * inputs, each paired with the text its error must contain.
 */
#include <gtest/gtest.h>

#include "core/field_edit.h"
#include "site/plan_check.h"

namespace vel::site {
namespace {

TEST(CheckPlan, TakesRowsWithTheirEditsInColumnOrder)
{
    const PlanCheck check = CheckPlan("address,mac,DHCPNameEdit,VolumeEdit,StreamTypeEdit\r\n"
                                      "10.0.0.5,00:1a:2b:00:00:0f,hall1,40,1\r\n"
                                      "010.0.0.6,,,,\r\n"
                                      "10.0.0.7,00-1A-2B-00-00-10,  hall3 ,,\n");
    ASSERT_EQ(check.error, "");
    ASSERT_EQ(check.rows.size(), 3u);
    // Row numbers count the header as row 1, so the first unit is on row 2.
    EXPECT_EQ(check.rows[0].row, 2);
    EXPECT_EQ(check.rows[0].mac, "00:1A:2B:00:00:0F");
    ASSERT_EQ(check.rows[0].edits.size(), 3u);
    MainUnit::WindowFields fields;
    for (const PlanEdit& edit : check.rows[0].edits)
        edit.edit(fields);
    EXPECT_EQ(fields.terminal.dhcpName, "hall1");
    EXPECT_EQ(fields.terminal.volume, "40");
    EXPECT_EQ(fields.terminal.streamType, 1);
    EXPECT_EQ(check.rows[1].address, "10.0.0.6");
    // An empty cell yields no edit, so a row of bare commas stays in the plan with nothing to set.
    EXPECT_TRUE(check.rows[1].edits.empty());
    EXPECT_EQ(check.rows[1].mac, "");
    EXPECT_EQ(check.rows[2].mac, "00:1A:2B:00:00:10");
    MainUnit::WindowFields trimmed;
    check.rows[2].edits.at(0).edit(trimmed);
    EXPECT_EQ(trimmed.terminal.dhcpName, "hall3");
}

TEST(CheckPlan, RefusesNamingRowAndColumn)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "row 1: the header row is missing"},
        {"addr,VolumeEdit\n", "row 1: the first column must be \"address\""},
        {"address,Volume\n", "row 1: unknown column \"Volume\""},
        {"address,VolumeEdit,VolumeEdit\n", "row 1: column \"VolumeEdit\" appears twice"},
        {"address,VolumeEdit\n10.0.0.5,40\n10.0.0.300,40\n",
         "row 3, column address: \"10.0.0.300\" is not a valid unit address"},
        {"address,VolumeEdit\n10.0.0.5,40\n10.0.0.6,101\n", "row 3, column VolumeEdit: bad value"},
        {"address,VolumeEdit\n10.0.0.5,40\n10.0.0.05,41\n",
         "row 3, column address: 10.0.0.5 is also on row 2"},
        {"address,mac\n10.0.0.5,00:1A:2B:00:00\n", "row 2, column mac: \"00:1A:2B:00:00\""},
        {"address,VolumeEdit\n10.0.0.5\n", "row 2: 1 columns, the header has 2"},
        {"address,StreamTypeEdit\n10.0.0.5,4\n", "row 2, column StreamTypeEdit: bad value"},
        {"address,VolumeEdit\n10.0.0.5,\"40\n", "line 2: a quoted field is not closed"},
    };
    for (const auto& [text, why] : cases) {
        SCOPED_TRACE(text);
        const PlanCheck check = CheckPlan(text);
        EXPECT_NE(check.error.find(why), std::string::npos) << check.error;
        // One bad row drops the good rows before it as well.
        EXPECT_TRUE(check.rows.empty());
    }
}

} // namespace
} // namespace vel::site
