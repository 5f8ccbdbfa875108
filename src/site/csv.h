#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Tables as RFC 4180 has them: fields separated by commas, records by CR LF, a field quoted
// when it holds a comma, a quote, CR or LF. Values are bytes, taken and given unchanged.
namespace vel::site {

using CsvRecord = std::vector<std::string>;

// One record with its CR LF line end.
[[nodiscard]] std::string CsvLine(const CsvRecord& fields);

struct CsvTable {
    std::vector<CsvRecord> records; // empty lines are left out
    std::vector<int> lines;         // the line each record starts on, counted from 1
    std::string error;              // why the text is no table; records are empty then
};

// Reads a table with LF or CR LF line ends.
[[nodiscard]] CsvTable ParseCsv(std::string_view text);

} // namespace vel::site
