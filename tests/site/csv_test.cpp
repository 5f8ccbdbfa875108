/*
 * Pins down how a table of text fields is written as CSV and read back without loss. CsvLine joins
 * one record with a chosen separator, comma by default, and ParseCsv returns the records, the line
 * each begins on and an error text, which is empty on success. InertCell and CellValue are a
 * second, inner layer: a value passes through InertCell before CsvLine, and through CellValue
 * after ParseCsv, so the two layers undo each other in reverse order. The tests share no state and
 * compare exact bytes.
 */
#include <gtest/gtest.h>

#include "site/csv.h"

namespace vel::site {
namespace {

TEST(CsvLine, QuotesOnlyWhatNeedsIt)
{
    // An empty field and one holding a space stay unquoted.
    EXPECT_EQ(CsvLine({"a", "", "b c"}), "a,,b c\r\n");
    // A separator, a quote, a CR or an LF forces quoting, and an inner quote is doubled. The last
    // field is not valid UTF-8 and passes through byte for byte.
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
    // The blank second line yields no record, while the separator at the end of the last line
    // yields an empty final field.
    const CsvTable table = ParseCsv("address,VolumeEdit\n\n10.0.0.5,40\n10.0.0.6,\n");
    ASSERT_EQ(table.error, "");
    EXPECT_EQ(table.records, (std::vector<CsvRecord>{
                                 {"address", "VolumeEdit"}, {"10.0.0.5", "40"}, {"10.0.0.6", ""}}));
    EXPECT_EQ(ParseCsv("a,b").records, (std::vector<CsvRecord>{{"a", "b"}}));
    // A quoted empty field is a record with one empty field, unlike a blank line, which is
    // skipped.
    EXPECT_EQ(ParseCsv("\"\"\n").records, (std::vector<CsvRecord>{{""}}));
}

TEST(ParseCsv, RefusesBrokenQuoting)
{
    // In order: a quote never closed, a quote inside an unquoted field, and text after a closing
    // quote.
    for (const char* text : {"a,\"b\n", "a,b\"c\n", "a,\"b\"c\n"}) {
        SCOPED_TRACE(text);
        const CsvTable table = ParseCsv(text);
        EXPECT_NE(table.error.find("line 1"), std::string::npos) << table.error;
        EXPECT_TRUE(table.records.empty());
    }
}

TEST(CsvLine, QuotesTheSeparatorItIsGiven)
{
    struct Case {
        char separator;
        CsvRecord fields;
        std::string line;
    };
    // The same three fields run under each separator, and only the field holding the current one
    // gains quotes. The last case shows that quotes and line ends still force quoting when the
    // separator is not a comma.
    const Case cases[] = {
        {';', {"a,b", "c;d", "e\tf"}, "a,b;\"c;d\";e\tf\r\n"},
        {'\t', {"a,b", "c;d", "e\tf"}, "a,b\tc;d\t\"e\tf\"\r\n"},
        {',', {"a,b", "c;d", "e\tf"}, "\"a,b\",c;d,e\tf\r\n"},
        {';', {"say \"hi\"", "x\ny", ""}, "\"say \"\"hi\"\"\";\"x\ny\";\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(CsvLine(c.fields, c.separator), c.line);
    }
}

TEST(ParseCsv, ReadsBackWhatCsvLineWritesWithEachSeparator)
{
    // One field holds all three separators, so it needs quoting whichever of them is in use.
    const std::vector<CsvRecord> records = {{"address", "DHCPNameEdit", "VolumeEdit"},
                                            {"10.0.0.5", "a,b;c\td", "say \"hi\""},
                                            {"10.0.0.6", "x\r\ny", ""},
                                            {"", "\xD0\x97\xD0\xB0\xD0\xBB", "\xff"}};
    for (const char separator : {',', ';', '\t'}) {
        SCOPED_TRACE(std::string(1, separator));
        std::string text;
        for (const CsvRecord& record : records)
            text += CsvLine(record, separator);
        const CsvTable table = ParseCsv(text, separator);
        ASSERT_EQ(table.error, "");
        EXPECT_EQ(table.records, records);
        EXPECT_EQ(table.lines, (std::vector<int>{1, 2, 3, 5}));
    }
}

TEST(ParseCsv, SplitsOnlyAtTheSeparatorItIsGiven)
{
    EXPECT_EQ(ParseCsv("a,b;c\td\n", ';').records, (std::vector<CsvRecord>{{"a,b", "c\td"}}));
    EXPECT_EQ(ParseCsv("a,b;c\td\n", '\t').records, (std::vector<CsvRecord>{{"a,b;c", "d"}}));
    EXPECT_EQ(ParseCsv("a,b;c\td\n").records, (std::vector<CsvRecord>{{"a", "b;c\td"}}));
    // After a comma, a quote is inside a field when the separator is a semicolon.
    EXPECT_EQ(ParseCsv("a,\"b\"\n", ';').error,
              "line 1: a quote inside a field that does not start with one");
}

// The line numbers an editor shows beside the text.
TEST(ParseCsv, NumbersLinesAsAnEditorShowsThem)
{
    struct Case {
        const char* name;
        std::string text;
        std::vector<int> lines;
    };
    const Case cases[] = {
        {"blank LF lines", "\n\na,b\n\n\nc,d\n", {3, 6}},
        {"blank CR LF lines", "\r\n\r\na,b\r\n\r\n\r\nc,d\r\n", {3, 6}},
        {"quoted LF", "a,\"x\ny\nz\"\nc,d\n", {1, 4}},
        {"quoted CR LF", "a,\"x\r\ny\"\r\n\r\nc,d\r\n", {1, 4}},
        {"lone CR in a quoted field", "a,\"x\ry\"\nc,d\n", {1, 3}},
        {"lone CR in a plain field", "a,x\ry\nc,d\n", {1, 3}},
        {"CR before an escaped quote", "a,\"x\r\"\"\ny\"\nc,d\n", {1, 4}},
        {"no line end after the last record", "a,b\n\nc,d", {1, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CsvTable table = ParseCsv(c.text);
        ASSERT_EQ(table.error, "");
        EXPECT_EQ(table.lines, c.lines);
    }
}

TEST(ParseCsv, NamesTheLineWhereTheFaultIs)
{
    struct Case {
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {"a;b\n\nc;\"x\ny\"z\n", "line 4: text after the closing quote of a field"},
        {"a;b\n\"x\ny\";c\"d\n", "line 3: a quote inside a field that does not start with one"},
        {"a;b\n\nc;\"x\ny\n", "line 3: a quoted field is not closed"},
        {"a;b\r\n\r\nc;\"x\r\ny\r\n", "line 3: a quoted field is not closed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const CsvTable table = ParseCsv(c.text, ';');
        EXPECT_EQ(table.error, c.error);
        // The good record "a;b" before the fault is dropped as well, so a caller never gets part
        // of a table.
        EXPECT_TRUE(table.records.empty());
        EXPECT_TRUE(table.lines.empty());
    }
}

TEST(CountLineEnds, CountsCrLfOnceAndLoneCrAndLfEach)
{
    EXPECT_EQ(CountLineEnds(""), 0);
    EXPECT_EQ(CountLineEnds("abc"), 0);
    EXPECT_EQ(CountLineEnds("a\r\nb\nc\rd"), 3);
    // LF then CR is no pair, so both count. Below, the first CR stands alone and the second joins
    // the LF, which also gives 2.
    EXPECT_EQ(CountLineEnds("\n\r"), 2);
    EXPECT_EQ(CountLineEnds("\r\r\n"), 2);
}

TEST(InertCell, PutsAnApostropheBeforeWhatASpreadsheetWouldRun)
{
    struct Case {
        std::string value;
        std::string cell;
    };
    // Only the first character decides, so "1-2" and " =1" stay as they are. A leading apostrophe
    // gets another one, because otherwise the value "'=x" and the guarded form of "=x" would be
    // the same cell.
    const Case cases[] = {
        {"=HYPERLINK(\"http://127.0.0.1/\",\"x\")", "'=HYPERLINK(\"http://127.0.0.1/\",\"x\")"},
        {"+1", "'+1"},
        {"-1", "'-1"},
        {"@SUM(A1:A2)", "'@SUM(A1:A2)"},
        {"\t=1", "'\t=1"},
        {"\r=1", "'\r=1"},
        {"'", "''"},
        {"'abc", "''abc"},
        {"''=x", "'''=x"},
        {"", ""},
        {"hall 1", "hall 1"},
        {"1-2", "1-2"},
        {" =1", " =1"},
        {"\n=1", "\n=1"},
        {"\xD0\x97\xD0\xB0\xD0\xBB", "\xD0\x97\xD0\xB0\xD0\xBB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(InertCell(c.value), c.cell);
        EXPECT_EQ(CellValue(c.cell), c.value);
    }
}

TEST(CellValue, KeepsAnApostropheInertCellDidNotWrite)
{
    // CellValue drops a leading apostrophe only when the next character is one InertCell guards.
    // Here the next one is missing or unguarded, or the apostrophe is not first, so the cell stays
    // whole.
    for (const std::string cell : {"'", "'abc", "'1", "' =1", "'\n", "a'=b", "\xD0\x97'=1"}) {
        SCOPED_TRACE(cell);
        EXPECT_EQ(CellValue(cell), cell);
    }
}

// Every value of up to two bytes, so every leading byte meets every byte after it.
TEST(CellValue, UndoesInertCellForEveryShortValue)
{
    // 1 + 256 + 65536 values. They are built from characters, not C strings, so zero bytes are
    // kept.
    std::vector<std::string> values = {""};
    for (int first = 0; first < 256; ++first) {
        values.push_back(std::string(1, static_cast<char>(first)));
        for (int second = 0; second < 256; ++second)
            values.push_back({static_cast<char>(first), static_cast<char>(second)});
    }
    // Failures are collected so that a single comparison shows them together.
    std::vector<std::string> broken;
    for (const std::string& value : values) {
        if (CellValue(InertCell(value)) != value)
            broken.push_back(value);
    }
    EXPECT_EQ(broken, std::vector<std::string>{});
}

TEST(InertCell, SurvivesATableRoundTrip)
{
    const CsvRecord values = {"=1+1", "-3", "'x", "a;b", "\r\n", "plain"};
    for (const char separator : {',', ';', '\t'}) {
        SCOPED_TRACE(std::string(1, separator));
        CsvRecord cells;
        for (const std::string& value : values)
            cells.push_back(InertCell(value));
        const CsvTable table = ParseCsv(CsvLine(cells, separator), separator);
        ASSERT_EQ(table.error, "");
        // The value "\r\n" must stay inside its quoted field; were it taken as a line end, there
        // would be more than one record.
        ASSERT_EQ(table.records.size(), 1u);
        CsvRecord read;
        for (const std::string& cell : table.records.front())
            read.push_back(CellValue(cell));
        EXPECT_EQ(read, values);
    }
}

} // namespace
} // namespace vel::site
