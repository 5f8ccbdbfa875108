/*
 * Reads a plan from the bytes of a saved file and gives back its rows, or one error for the first
 * fault. ParsePlan decodes the bytes, parses the table, resolves each header cell to a known
 * column with a role and then treats every cell by that role. The resolved columns run parallel to
 * the cells of each record. Column names are stored in the plan's own spelling, whatever the
 * header's case, so later steps can compare them exactly.
 */
#include "site/plan_file.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>

#include "core/byte_escaping.h"
#include "core/parameter_catalogue.h"
#include "site/csv.h"
#include "site/spreadsheet_text.h"
#include "site/targets.h"

namespace vel::site {
namespace {

constexpr std::size_t kMacTextSize = 17;
constexpr std::string_view kVolumeField = "VolumeEdit";

// Says what becomes of a column's cells: Address and Mac identify the unit, Field cells become
// edits, Recorded cells are kept for a later comparison and Note cells are dropped.
enum class ColumnRole { Address, Mac, Field, Recorded, Note };

struct Column {
    std::string name; // as the plan's rules name it
    ColumnRole role;
};

ParsedPlan Refused(std::string error)
{
    // Starts from an empty plan, so rows read before the fault do not reach the caller beside an
    // error.
    ParsedPlan plan;
    plan.error = std::move(error);
    return plan;
}

std::string Where(int line, std::string_view column)
{
    return "line " + std::to_string(line) + ", column " + std::string(column) + ": ";
}

std::string Quoted(std::string_view text)
{
    // The text comes from the file and may hold control bytes, which must not reach a message
    // unescaped.
    return "\"" + core::EscapeControlBytes(text) + "\"";
}

std::string Lowered(std::string_view text)
{
    std::string lowered(text);
    for (char& c : lowered)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lowered;
}

std::string_view TrimmedBlanks(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Every column name the plan knows, lower-cased, with its own spelling and role.
const std::map<std::string, Column>& KnownColumns()
{
    // Built on first use; the language runs the initialisation of a local static once, even when
    // threads race for it.
    static const std::map<std::string, Column> known = [] {
        std::map<std::string, Column> columns;
        const auto add = [&columns](std::string_view name, ColumnRole role) {
            columns.emplace(Lowered(name), Column{std::string(name), role});
        };
        // emplace keeps the first entry of a lower-cased name, so the order of these calls settles
        // the role of a name found in several groups. A window field, for example, wins over a
        // setting of the same name in the read-out's list.
        add(kAddressColumn, ColumnRole::Address);
        add(kMacColumn, ColumnRole::Mac);
        for (const std::string_view name : core::FieldNames())
            add(name, ColumnRole::Field);
        for (const std::string_view name : kSearchColumns)
            add(name, ColumnRole::Recorded);
        for (const core::catalogue::ReadEntry& entry : core::catalogue::kReadOrder)
            add(entry.name, ColumnRole::Recorded);
        for (const std::string_view name : kNoteColumns)
            add(name, ColumnRole::Note);
        return columns;
    }();
    return known;
}

// Adds one entry to columns for each header cell, in order, and returns the error text, or nullopt
// when the header is good.
std::optional<std::string> ReadHeader(const CsvRecord& header, int line,
                                      std::vector<Column>& columns)
{
    for (std::size_t i = 0; i < header.size(); ++i) {
        const std::string_view name = TrimmedBlanks(header[i]);
        const std::string where = "line " + std::to_string(line) + ": ";
        if (name.empty())
            return where + "column " + std::to_string(i + 1) + " has no name";
        const auto found = KnownColumns().find(Lowered(name));
        if (found == KnownColumns().end())
            return where + "unknown column " + Quoted(name);
        const Column& column = found->second;
        // A second address column passes this test, as i is no longer 0, but fails the duplicate
        // test below.
        if (i == 0 && column.role != ColumnRole::Address)
            return where + "the first column must be \"address\", not " + Quoted(name);
        // Compares the stored spellings, so "MAC" and "mac" count as the same column.
        if (std::ranges::any_of(columns, [&](const Column& c) { return c.name == column.name; }))
            return where + "column " + Quoted(column.name) + " appears twice";
        columns.push_back(column);
    }
    return std::nullopt;
}

bool IsDecimalNumber(std::string_view text)
{
    // Accepts digits with at most one point, and digits on both sides of it: "12" and "0.50" pass,
    // while ".5", "5.", "-1" and "1.2.3" do not. A second point stays in the fraction and fails
    // the digit test there.
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    const auto digits = [](std::string_view part) {
        return std::ranges::all_of(part, [](char c) { return c >= '0' && c <= '9'; });
    };
    return !whole.empty() && digits(whole) && digits(fraction) &&
           (point == std::string_view::npos || !fraction.empty());
}

// A decimal number without leading zeros and trailing fraction zeros.
std::string CanonicalNumber(std::string_view text)
{
    // Expects text that IsDecimalNumber has accepted. "007.50" splits into "007" and "50" and
    // gives "7.5"; "0.0" keeps one whole digit and gives "0". Working on text instead of a
    // floating-point value keeps long numbers free of rounding.
    std::string_view whole = text.substr(0, text.find('.'));
    std::string_view fraction =
        whole.size() < text.size() ? text.substr(whole.size() + 1) : std::string_view();
    while (whole.size() > 1 && whole.front() == '0')
        whole.remove_prefix(1);
    while (!fraction.empty() && fraction.back() == '0')
        fraction.remove_suffix(1);
    return std::string(whole) + (fraction.empty() ? "" : "." + std::string(fraction));
}

} // namespace

std::string NormalizedMac(std::string_view text)
{
    // Seventeen characters are six pairs with five separators. Surrounding blanks would break that
    // length, so ParsePlan trims the cell first.
    if (text.size() != kMacTextSize)
        return {};
    std::string mac;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (i % 3 == 2) {
            if (c != ':' && c != '-')
                return {};
            mac.push_back(':');
        } else {
            if (!std::isxdigit(static_cast<unsigned char>(c)))
                return {};
            mac.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
        }
    }
    return mac;
}

bool SameCell(std::string_view cell, std::string_view value)
{
    // Equal text matches whatever it holds. Otherwise both sides must be plain decimals: "08"
    // matches "8", but "-1.0" does not match "-1".
    if (cell == value)
        return true;
    return IsDecimalNumber(cell) && IsDecimalNumber(value) &&
           CanonicalNumber(cell) == CanonicalNumber(value);
}

ParsedPlan ParsePlan(std::string_view bytes)
{
    const SpreadsheetText text = DecodeSpreadsheetText(bytes);
    const CsvTable table = ParseSpreadsheet(text);
    if (!table.error.empty())
        return Refused(table.error);
    if (table.records.empty())
        return Refused("line 1: the header line is missing");
    std::vector<Column> columns;
    if (auto error = ReadHeader(table.records.front(), table.lines.front(), columns))
        return Refused(std::move(*error));

    ParsedPlan plan;
    // Only a plan that is accepted carries the note; a refusal has just its error.
    if (text.fromWindows1251)
        plan.note = "the file is not UTF-8; it was read as Windows-1251 (Excel's plain CSV)";
    std::map<std::string, int> lineOfAddress;
    for (std::size_t r = 1; r < table.records.size(); ++r) {
        const CsvRecord& record = table.records[r];
        PlanRow row;
        // The line comes from the parser, since counting records would go wrong once a record
        // spans several lines.
        row.line = table.lines[r];
        if (record.size() != columns.size())
            return Refused("line " + std::to_string(row.line) + ": " +
                           std::to_string(record.size()) + " columns, the header has " +
                           std::to_string(columns.size()));
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const Column& column = columns[c];
            const std::string value = CellValue(record[c]);
            switch (column.role) {
            case ColumnRole::Address: {
                const std::optional<std::uint32_t> address = AddressNumber(TrimmedBlanks(value));
                if (!address)
                    return Refused(Where(row.line, kAddressColumn) + Quoted(value) +
                                   " is not a valid unit address");
                row.address = AddressText(*address);
                const auto [known, added] = lineOfAddress.emplace(row.address, row.line);
                if (!added)
                    return Refused(Where(row.line, kAddressColumn) + row.address +
                                   " is also on line " + std::to_string(known->second));
                break;
            }
            case ColumnRole::Mac:
                // Tested before trimming: a value of blanks alone is not empty, normalises to
                // nothing and is refused.
                if (value.empty())
                    break;
                row.mac = NormalizedMac(TrimmedBlanks(value));
                if (row.mac.empty())
                    return Refused(Where(row.line, kMacColumn) + Quoted(value) +
                                   " is not a MAC address like 00:1A:2B:00:00:01");
                break;
            case ColumnRole::Field: {
                if (value.empty())
                    break;
                // column.name has the exact field spelling, so a header typed as "volumeedit"
                // still parses.
                core::ParsedEdit parsed = core::ParseFieldEdit(column.name + "=" + value);
                std::string why;
                if (!parsed.edit) {
                    why = core::EscapeControlBytes(parsed.error);
                    // A refused volume stays in the row as an edit with an empty function and its
                    // reason, so code that applies edits must test the function before calling it.
                    // A refused value of any other field ends the plan here.
                    if (column.name != kVolumeField)
                        return Refused(Where(row.line, column.name) + why);
                }
                row.edits.push_back({column.name, value, std::move(parsed.edit), std::move(why)});
                break;
            }
            case ColumnRole::Recorded:
                if (!value.empty())
                    row.recorded.push_back({column.name, value});
                break;
            case ColumnRole::Note:
                break;
            }
        }
        plan.rows.push_back(std::move(row));
    }
    return plan;
}

} // namespace vel::site
