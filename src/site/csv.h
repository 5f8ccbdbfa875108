#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Tables as RFC 4180 has them: fields separated by commas (or by the semicolons and tabs that
// spreadsheets write in some locales), records by CR LF, a field quoted when it holds the
// separator, a quote, CR or LF. Values are bytes, taken and given unchanged.
namespace vel::site {

using CsvRecord = std::vector<std::string>;

// One record with its CR LF line end; separator is ',', ';' or '\t'.
[[nodiscard]] std::string CsvLine(const CsvRecord& fields, char separator = ',');

struct CsvTable {
    std::vector<CsvRecord> records; // empty lines are left out
    std::vector<int> lines;         // the line each record starts on, as an editor numbers it
    std::string error;              // why the text is no table; records are empty then
};

// Reads a table with LF or CR LF line ends; separator is ',', ';' or '\t'. Lines are numbered
// from 1 as an editor shows them: blank lines and the lines inside quoted fields count, and a
// CR LF, a lone LF or a lone CR each ends a line.
[[nodiscard]] CsvTable ParseCsv(std::string_view text, char separator = ',');

// How many line ends an editor sees in text (CR LF counted once), so a field's line can be
// found from its record's.
[[nodiscard]] int CountLineEnds(std::string_view text);

// A spreadsheet opening a table may run a cell starting with '=', '+', '-', '@', tab or CR as a
// formula, so such a value gets an apostrophe in front, which spreadsheets keep as text. A
// value starting with an apostrophe gets one too, so that CellValue can always undo it.
[[nodiscard]] std::string InertCell(std::string_view value);

// The value InertCell was given: one leading apostrophe dropped when one of those characters
// follows it; any other cell unchanged.
[[nodiscard]] std::string CellValue(std::string_view cell);

} // namespace vel::site
