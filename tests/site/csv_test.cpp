#include <gtest/gtest.h>

#include "site/csv.h"

namespace vel::site {
namespace {

TEST(CsvLine, QuotesOnlyWhatNeedsIt)
{
    EXPECT_EQ(CsvLine({"a", "", "b c"}), "a,,b c\r\n");
    EXPECT_EQ(CsvLine({"a,b", "say \"hi\"", "x\ry", "x\ny", "\xff\xfe"}),
              "\"a,b\",\"say \"\"hi\"\"\",\"x\ry\",\"x\ny\",\xff\xfe\r\n");
    EXPECT_EQ(CsvLine({}), "\r\n");
}

TEST(ParseCsv, ReadsBackWhatCsvLineWrites)
{
    const std::vector<CsvRecord> records = {
        {"address", "DHCPNameEdit"}, {"a,b", "say \"hi\""}, {"x\r\ny", ""}, {"", "\xff"}};
    std::string text;
    for (const CsvRecord& record : records)
        text += CsvLine(record);
    const CsvTable table = ParseCsv(text);
    ASSERT_EQ(table.error, "");
    EXPECT_EQ(table.records, records);
    EXPECT_EQ(table.lines, (std::vector<int>{1, 2, 3, 5}));
}

TEST(ParseCsv, TakesLfLinesAndSkipsEmptyOnes)
{
    const CsvTable table = ParseCsv("address,VolumeEdit\n\n10.0.0.5,40\n10.0.0.6,\n");
    ASSERT_EQ(table.error, "");
    EXPECT_EQ(table.records, (std::vector<CsvRecord>{
                                 {"address", "VolumeEdit"}, {"10.0.0.5", "40"}, {"10.0.0.6", ""}}));
    EXPECT_EQ(ParseCsv("a,b").records, (std::vector<CsvRecord>{{"a", "b"}}));
    EXPECT_EQ(ParseCsv("\"\"\n").records, (std::vector<CsvRecord>{{""}}));
}

TEST(ParseCsv, RefusesBrokenQuoting)
{
    for (const char* text : {"a,\"b\n", "a,b\"c\n", "a,\"b\"c\n"}) {
        SCOPED_TRACE(text);
        const CsvTable table = ParseCsv(text);
        EXPECT_NE(table.error.find("line 1"), std::string::npos) << table.error;
        EXPECT_TRUE(table.records.empty());
    }
}

} // namespace
} // namespace vel::site
