#pragma once

#include <string>
#include <string_view>

#include "site/csv.h"

// Tables as installers save them from Excel and LibreOffice Calc: UTF-8 with or without a byte
// order mark, or Windows-1251 from a Russian Windows; separated by commas, semicolons or tabs;
// with the empty columns and rows a spreadsheet writes around the used cells.
namespace vel::site {

// The byte order mark Excel takes for UTF-8 text, and some editors write.
inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

struct SpreadsheetText {
    std::string text;             // UTF-8, without the byte order mark
    bool hadBom = false;          // the file started with EF BB BF
    bool fromWindows1251 = false; // the file was no UTF-8, so it was read as Windows-1251
    char separator = ',';         // ',', ';' or '\t', as found in the header line
};

// Reads a file's bytes: drops a UTF-8 byte order mark, takes valid UTF-8 as it is and reads
// anything else as Windows-1251; finds the separator from the first line that is not empty
// (the one of ',', ';' and tab found most often outside quotes, ',' on a tie or when none is).
[[nodiscard]] SpreadsheetText DecodeSpreadsheetText(std::string_view bytes);

// Reads the table with the found separator and drops what spreadsheets add: the header's
// trailing empty columns, rows with every field empty and the empty fields past the header's
// last column. A value past that column is an error naming its line. Header names are left
// as they are.
[[nodiscard]] CsvTable ParseSpreadsheet(const SpreadsheetText& text);

} // namespace vel::site
