#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/field_edit.h"

// A site plan as a person or a spreadsheet saved it: one unit per row, the cells to change in
// the window's fields. An inventory table is a plan as it stands: its cells that nobody
// changed are no edits.
namespace vel::site {

// A cell of a window field (apply's FIELD name), parsed as FIELD=VALUE.
struct PlanEdit {
    std::string field;
    std::string value;    // the cell's text
    core::FieldEdit edit; // empty when the value is refused: see error
    // Why FIELD=VALUE is refused. Only a volume gets here: the window shows the unit's own
    // volume text, whatever it is, so the cell is judged once the unit has been read.
    std::string error;
};

// A cell of a column the plan cannot write: what the search reported (type, version, name)
// or a setting of the read-out's list. It must still hold what the unit has.
struct RecordedCell {
    std::string column;
    std::string value;
};

struct PlanRow {
    int line = 0;                       // the file's line the row starts on, as an editor shows it
    std::string address;                // dotted decimal without leading zeros
    std::string mac;                    // 00:1A:2B:00:00:01 form, or empty when the row gives none
    std::vector<PlanEdit> edits;        // the non-empty field cells, in column order
    std::vector<RecordedCell> recorded; // the non-empty cells plan cannot write
};

struct ParsedPlan {
    std::vector<PlanRow> rows; // in file order
    std::string error;         // the first fault, naming the line and column; rows empty then
    std::string note;          // what the reader did to take the file, e.g. a conversion
};

// The columns besides the fields. "result" and "message" are an inventory's notes: ignored.
inline constexpr std::string_view kAddressColumn = "address";
inline constexpr std::string_view kMacColumn = "mac";
inline constexpr std::array<std::string_view, 3> kSearchColumns = {"type", "version", "name"};
inline constexpr std::array<std::string_view, 2> kNoteColumns = {"result", "message"};

// Reads a plan: UTF-8 with or without BOM, or Windows-1251; the separator (comma, semicolon
// or tab) found from the header, whose names are matched without regard to case and
// surrounding blanks; the first column "address". Checks every address (valid, on one row
// only), MAC and field value form before any unit is contacted.
[[nodiscard]] ParsedPlan ParsePlan(std::string_view bytes);

// A MAC in the form the search lists it (upper-case hex, ":"), from ":" or "-" separated
// hex; empty when the text is no MAC.
[[nodiscard]] std::string NormalizedMac(std::string_view text);

// Whether a cell still holds the value: the same text, or, where both are decimal numbers,
// the same number (a spreadsheet drops leading zeros and trailing fraction zeros).
[[nodiscard]] bool SameCell(std::string_view cell, std::string_view value);

} // namespace vel::site
