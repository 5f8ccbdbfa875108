#include <gtest/gtest.h>

#include <initializer_list>
#include <set>

#include "site/spreadsheet_text.h"

namespace vel::site {
namespace {

const std::string kBom = "\xEF\xBB\xBF";
// "Зал" and "Холл; вход" as UTF-8 and as Windows-1251 bytes.
const std::string kHall = "\xD0\x97\xD0\xB0\xD0\xBB";
const std::string kHall1251 = "\xC7\xE0\xEB";
const std::string kLobby = "\xD0\xA5\xD0\xBE\xD0\xBB\xD0\xBB; \xD0\xB2\xD1\x85\xD0\xBE\xD0\xB4";
const std::string kLobby1251 = "\xD5\xEE\xEB\xEB; \xE2\xF5\xEE\xE4";

// A file's lines, each ended by end.
std::string Lines(std::initializer_list<std::string> lines, std::string_view end)
{
    std::string file;
    for (const std::string& line : lines)
        file += line + std::string(end);
    return file;
}

CsvTable ReadFile(const std::string& bytes)
{
    return ParseSpreadsheet(DecodeSpreadsheetText(bytes));
}

// Excel's "CSV UTF-8" on a Russian Windows: a byte order mark, the locale's semicolon and
// CR LF, a line break typed in a cell kept as LF inside quotes.
TEST(ParseSpreadsheet, ReadsExcelCsvUtf8FromARussianWindows)
{
    const std::string file =
        kBom +
        Lines({"address;DHCPNameEdit;VolumeEdit", "10.0.0.5;" + kHall + " 1;40",
               "10.0.0.6;\"" + kLobby + "\";", "10.0.0.7;\"two\nlines\";35", "10.0.0.8;a,b;1"},
              "\r\n");
    const SpreadsheetText text = DecodeSpreadsheetText(file);
    EXPECT_TRUE(text.hadBom);
    EXPECT_FALSE(text.fromWindows1251);
    EXPECT_EQ(text.separator, ';');
    EXPECT_EQ(text.text, file.substr(kBom.size()));

    const CsvTable table = ParseSpreadsheet(text);
    ASSERT_EQ(table.error, "");
    EXPECT_EQ(table.records, (std::vector<CsvRecord>{{"address", "DHCPNameEdit", "VolumeEdit"},
                                                     {"10.0.0.5", kHall + " 1", "40"},
                                                     {"10.0.0.6", kLobby, ""},
                                                     {"10.0.0.7", "two\nlines", "35"},
                                                     {"10.0.0.8", "a,b", "1"}}));
    EXPECT_EQ(table.lines, (std::vector<int>{1, 2, 3, 4, 6}));
}

// Excel's plain "CSV" on a Russian Windows is Windows-1251 without a byte order mark.
TEST(ParseSpreadsheet, ReadsExcelPlainCsvInWindows1251)
{
    const std::string file = Lines(
        {"address;DHCPNameEdit", "10.0.0.5;" + kHall1251, "10.0.0.6;\"" + kLobby1251 + " \xB9 2\""},
        "\r\n");
    const SpreadsheetText text = DecodeSpreadsheetText(file);
    EXPECT_FALSE(text.hadBom);
    EXPECT_TRUE(text.fromWindows1251);
    EXPECT_EQ(text.separator, ';');

    const CsvTable table = ParseSpreadsheet(text);
    ASSERT_EQ(table.error, "");
    ASSERT_EQ(table.records.size(), 3u);
    EXPECT_EQ(table.records[1], (CsvRecord{"10.0.0.5", "\xD0\x97\xD0\xB0\xD0\xBB"})); // Зал
    EXPECT_EQ(table.records[2], (CsvRecord{"10.0.0.6", kLobby + " \xE2\x84\x96 2"}));
}

TEST(DecodeSpreadsheetText, ConvertsWindows1251ByteByByte)
{
    struct Case {
        std::string bytes;
        std::string utf8;
    };
    const Case cases[] = {
        {"\x80", "\xD0\x82"},     // Ђ
        {"\x88", "\xE2\x82\xAC"}, // €
        {"\x97", "\xE2\x80\x94"}, // —
        {"\x98", "\xEF\xBF\xBD"}, // no character there
        {"\xA0", "\xC2\xA0"},     // no-break space
        {"\xA8", "\xD0\x81"},     // Ё
        {"\xAD", "\xC2\xAD"},     // soft hyphen
        {"\xB8", "\xD1\x91"},     // ё
        {"\xB9", "\xE2\x84\x96"}, // №
        {"\xBF", "\xD1\x97"},     // ї
        {"\xC0", "\xD0\x90"},     // А
        {"\xDF", "\xD0\xAF"},     // Я
        {"\xE0", "\xD0\xB0"},     // а
        {"\xEF", "\xD0\xBF"},     // п
        {"\xF0", "\xD1\x80"},     // р
        {"\xFF", "\xD1\x8F"},     // я
        {"a;\xC7\xE0\xEB\r\n", "a;\xD0\x97\xD0\xB0\xD0\xBB\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        const SpreadsheetText text = DecodeSpreadsheetText(c.bytes);
        EXPECT_TRUE(text.fromWindows1251);
        EXPECT_EQ(text.text, c.utf8);
    }
}

// A byte above 0x7F alone is never UTF-8, so each is read as Windows-1251.
TEST(DecodeSpreadsheetText, GivesEveryHighWindows1251ByteItsOwnValidCharacter)
{
    std::set<std::string> characters;
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        const SpreadsheetText text = DecodeSpreadsheetText(std::string(1, static_cast<char>(byte)));
        ASSERT_TRUE(text.fromWindows1251) << byte;
        EXPECT_FALSE(DecodeSpreadsheetText(text.text).fromWindows1251) << byte;
        characters.insert(text.text);
    }
    EXPECT_EQ(characters.size(), 128u);
}

TEST(DecodeSpreadsheetText, KeepsValidUtf8AtTheEdgesOfTheRules)
{
    for (const std::string bytes : {
             "\xC2\x80",         // U+0080, the first two-byte character
             "\xDF\xBF",         // U+07FF
             "\xE0\xA0\x80",     // U+0800, the first three-byte character
             "\xED\x9F\xBF",     // U+D7FF, just below the surrogates
             "\xEE\x80\x80",     // U+E000, just above them
             "\xEF\xBF\xBD",     // U+FFFD
             "\xF0\x90\x80\x80", // U+10000, the first four-byte character
             "\xF4\x8F\xBF\xBF", // U+10FFFF, the last one
         }) {
        SCOPED_TRACE(bytes);
        const SpreadsheetText text = DecodeSpreadsheetText("a," + bytes + "\n");
        EXPECT_FALSE(text.fromWindows1251);
        EXPECT_EQ(text.text, "a," + bytes + "\n");
    }
}

// Anything that is not strict UTF-8 is read as Windows-1251 as a whole, even when it is no
// Windows-1251 text either, so a damaged file shows its bytes instead of losing them.
TEST(DecodeSpreadsheetText, ReadsInvalidUtf8AsWindows1251)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::string utf8;
    };
    const Case cases[] = {
        {"overlong two bytes", "\xC0\xAF", "\xD0\x90\xD0\x87"},
        {"overlong three bytes", "\xE0\x80\xAF", "\xD0\xB0\xD0\x82\xD0\x87"},
        {"overlong four bytes", "\xF0\x8F\xBF\xBF", "\xD1\x80\xD0\x8F\xD1\x97\xD1\x97"},
        {"surrogate", "\xED\xA0\x80", "\xD0\xBD\xC2\xA0\xD0\x82"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", "\xD1\x84\xD1\x92\xD0\x82\xD0\x82"},
        {"no such lead byte", "\xF5\x80\x80\x80", "\xD1\x85\xD0\x82\xD0\x82\xD0\x82"},
        {"cut at the end", "ok\xD0", "ok\xD0\xA0"},
        {"cut before a space", "\xE2\x82 x", "\xD0\xB2\xE2\x80\x9A x"},
        {"lone continuation byte", "a\x80", "a\xD0\x82"},
        {"UTF-8 with one stray byte", kHall + "\xFF",
         "\xD0\xA0\xE2\x80\x94\xD0\xA0\xC2\xB0\xD0\xA0\xC2\xBB\xD1\x8F"},
        {"UTF-16 with its byte order mark", std::string{'\xFF', '\xFE', 'a', '\0'},
         std::string{'\xD1', '\x8F', '\xD1', '\x8E', 'a', '\0'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SpreadsheetText text = DecodeSpreadsheetText(c.bytes);
        EXPECT_TRUE(text.fromWindows1251);
        EXPECT_FALSE(text.hadBom);
        EXPECT_EQ(text.text, c.utf8);
    }
}

// The bytes may be a view into a longer buffer: a sequence its end cuts is cut, whatever
// follows in memory.
TEST(DecodeSpreadsheetText, ReadsNothingPastTheEndOfTheBytes)
{
    const std::string buffer = "ok\xD0\x97";
    const SpreadsheetText text = DecodeSpreadsheetText(std::string_view(buffer).substr(0, 3));
    EXPECT_TRUE(text.fromWindows1251);
    EXPECT_EQ(text.text, "ok\xD0\xA0");
}

TEST(DecodeSpreadsheetText, DropsTheByteOrderMarkBeforeWindows1251Bytes)
{
    const SpreadsheetText text = DecodeSpreadsheetText(kBom + kHall1251);
    EXPECT_TRUE(text.hadBom);
    EXPECT_TRUE(text.fromWindows1251);
    EXPECT_EQ(text.text, kHall);
}

// LibreOffice Calc's default: UTF-8 without a byte order mark, commas, LF.
TEST(ParseSpreadsheet, ReadsLibreOfficeCommasAndLf)
{
    const std::string file =
        Lines({"address,DHCPNameEdit,VolumeEdit", "10.0.0.5," + kHall + " 1,40",
               "10.0.0.6,\"" + kLobby + ", 2\","},
              "\n");
    const SpreadsheetText text = DecodeSpreadsheetText(file);
    EXPECT_FALSE(text.hadBom);
    EXPECT_FALSE(text.fromWindows1251);
    EXPECT_EQ(text.separator, ',');
    const CsvTable table = ParseSpreadsheet(text);
    ASSERT_EQ(table.error, "");
    EXPECT_EQ(table.records, (std::vector<CsvRecord>{{"address", "DHCPNameEdit", "VolumeEdit"},
                                                     {"10.0.0.5", kHall + " 1", "40"},
                                                     {"10.0.0.6", kLobby + ", 2", ""}}));
}

// Excel's "Text (Tab delimited)" in Windows-1251 with CR LF, and Calc's tab export in UTF-8.
TEST(ParseSpreadsheet, ReadsTabSeparatedText)
{
    const std::string rows[][2] = {
        {"address\tDHCPNameEdit\r\n10.0.0.5\t" + kLobby1251 + ", 2\r\n", kLobby + ", 2"},
        {"address\tDHCPNameEdit\n10.0.0.5\t" + kLobby + ", 2\n", kLobby + ", 2"},
    };
    for (const auto& [file, name] : rows) {
        SCOPED_TRACE(file);
        const SpreadsheetText text = DecodeSpreadsheetText(file);
        EXPECT_EQ(text.separator, '\t');
        const CsvTable table = ParseSpreadsheet(text);
        ASSERT_EQ(table.error, "");
        EXPECT_EQ(table.records,
                  (std::vector<CsvRecord>{{"address", "DHCPNameEdit"}, {"10.0.0.5", name}}));
    }
}

// The mark must not become part of the first name, or the quote after it a fault.
TEST(ParseSpreadsheet, ReadsQuotedHeadersAfterAByteOrderMark)
{
    const std::string file = kBom + Lines({"\"address\";\"DHCPNameEdit, a, b, c\";\"VolumeEdit\"",
                                           "\"10.0.0.5\";\"" + kHall + "\";\"40\""},
                                          "\r\n");
    const SpreadsheetText text = DecodeSpreadsheetText(file);
    EXPECT_EQ(text.separator, ';');
    const CsvTable table = ParseSpreadsheet(text);
    ASSERT_EQ(table.error, "");
    EXPECT_EQ(table.records,
              (std::vector<CsvRecord>{{"address", "DHCPNameEdit, a, b, c", "VolumeEdit"},
                                      {"10.0.0.5", kHall, "40"}}));
}

TEST(DecodeSpreadsheetText, FindsTheSeparatorOnTheHeaderLine)
{
    struct Case {
        const char* name;
        std::string text;
        char separator;
    };
    const Case cases[] = {
        {"semicolons", "a;b;c,d\n1,2,3,4,5\n", ';'},
        {"tabs", "a\tb\tc;d\n", '\t'},
        {"commas", "a,b,c;d\n", ','},
        {"one column", "address\n1;2;3\n", ','},
        {"empty text", "", ','},
        {"semicolon and comma tie", "a;b,c\n", ','},
        {"semicolon and tab tie", "a;b\tc\n", ','},
        {"only the header counts", "a,b\r\n1;2;3;4\r\n", ','},
        {"blank lines before it", "\r\n\n\r\na;b\n1,2,3,4\n", ';'},
        {"a row of semicolons first", ";;;\r\naddress;x;;\r\n", ';'},
        {"separators inside quotes", "\"a;b;c\",d\n", ','},
        {"escaped quotes", "\"a,\"\"b,c\"\",d\";e\n", ';'},
        {"a line break inside quotes", "\"a\nb;c;d\",e\n1;2;3\n", ','},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeSpreadsheetText(c.text).separator, c.separator);
    }
}

// Excel and Calc write every row out to the last used column, and empty rows as separators.
TEST(ParseSpreadsheet, DropsTheEmptyColumnsAndRowsAroundTheTable)
{
    const std::string file = ";;;\r\n"
                             "address;VolumeEdit;;\r\n"
                             "10.0.0.5;40;;\r\n"
                             ";;;\r\n"
                             "\r\n"
                             "10.0.0.6;;;\r\n"
                             "10.0.0.7;35\r\n"
                             ";;\"\";\r\n"
                             "10.0.0.8;\"\";\"\";\r\n";
    const CsvTable table = ReadFile(file);
    ASSERT_EQ(table.error, "");
    EXPECT_EQ(table.records, (std::vector<CsvRecord>{{"address", "VolumeEdit"},
                                                     {"10.0.0.5", "40"},
                                                     {"10.0.0.6", ""},
                                                     {"10.0.0.7", "35"},
                                                     {"10.0.0.8", ""}}));
    EXPECT_EQ(table.lines, (std::vector<int>{2, 3, 6, 7, 9}));
}

TEST(ParseSpreadsheet, LeavesTheHeaderNamesAsTheyAre)
{
    const CsvTable table = ReadFile(" address ;;VolumeEdit;\"\";\r\n10.0.0.5;;40\r\n");
    ASSERT_EQ(table.error, "");
    EXPECT_EQ(table.records,
              (std::vector<CsvRecord>{{" address ", "", "VolumeEdit"}, {"10.0.0.5", "", "40"}}));
}

TEST(ParseSpreadsheet, RefusesAValueInAColumnWithoutAHeader)
{
    struct Case {
        const char* name;
        std::string file;
        std::string error;
    };
    const Case cases[] = {
        {"past the header", "address;VolumeEdit;;\r\n10.0.0.5;40;;x\r\n",
         "line 2: a value in a column without a header"},
        {"after blank lines", "\r\naddress;VolumeEdit\r\n\r\n;;;\r\n10.0.0.5;40;;x\r\n",
         "line 5: a value in a column without a header"},
        {"on the second line of a record", "address;DHCPNameEdit\n10.0.0.5;\"a\r\nb\";x\n",
         "line 3: a value in a column without a header"},
        {"a space", "address,VolumeEdit\n10.0.0.5,40, \n",
         "line 2: a value in a column without a header"},
        {"a column with an empty header", "address;;\r\n10.0.0.5;x\r\n",
         "line 2: a value in a column without a header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CsvTable table = ReadFile(c.file);
        EXPECT_EQ(table.error, c.error);
        EXPECT_TRUE(table.records.empty());
        EXPECT_TRUE(table.lines.empty());
    }
}

TEST(ParseSpreadsheet, NamesTheLineOfBrokenQuoting)
{
    const CsvTable table = ReadFile(kBom + "address;DHCPNameEdit\r\n\r\n10.0.0.5;a\"b\r\n");
    EXPECT_EQ(table.error, "line 3: a quote inside a field that does not start with one");
    EXPECT_TRUE(table.records.empty());
}

// velctl writes commas; a spreadsheet saves the table again with its own separator and keeps
// the apostrophes it read as text.
TEST(ParseSpreadsheet, GivesBackValuesVelctlWroteAfterASpreadsheetSavedThem)
{
    const CsvRecord values = {"10.0.0.5", "=HYPERLINK(\"x\";\"y\")", "-1", "'" + kHall};
    CsvRecord cells;
    for (const std::string& value : values)
        cells.push_back(InertCell(value));
    const CsvTable table =
        ReadFile(kBom + CsvLine({"address", "a", "b", "c"}, ';') + CsvLine(cells, ';') + ";;;\r\n");
    ASSERT_EQ(table.error, "");
    ASSERT_EQ(table.records.size(), 2u);
    CsvRecord read;
    for (const std::string& cell : table.records[1])
        read.push_back(CellValue(cell));
    EXPECT_EQ(read, values);
}

} // namespace
} // namespace vel::site
