/*
 * Checks a whole plan given as CSV text and turns it into rows of parsed edits, or refuses it with
 * the first fault found. CheckPlan parses the text, has the header checked and then takes the
 * records from top to bottom, each cell in header order. The caller gets either every row or an
 * error, not a part of the plan.
 */
#include "plan_check.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "csv.h"
#include "targets.h"

namespace vel::site {
namespace {

constexpr std::string_view kAddressColumn = "address";
constexpr std::string_view kMacColumn = "mac";
constexpr std::size_t kMacTextSize = 17;
// The edit check speaks for the command line; here its text follows the row and column.
constexpr std::string_view kToolPrefix = "velctl: ";

PlanCheck Refused(std::string error)
{
    // Starts from an empty result, so rows gathered before the fault are dropped.
    PlanCheck check;
    check.error = std::move(error);
    return check;
}

std::string Where(int row, std::string_view column)
{
    return "row " + std::to_string(row) + ", column " + std::string(column) + ": ";
}

std::string CheckHeader(const CsvRecord& header)
{
    if (header.empty() || header.front() != kAddressColumn)
        return "row 1: the first column must be \"address\"";
    for (std::size_t i = 1; i < header.size(); ++i) {
        const std::string& name = header[i];
        if (name != kMacColumn && !MainUnit::IsFieldName(name))
            return "row 1: unknown column \"" + name + "\"";
        // Searches only the columns before this one; the end of that range means the name is new.
        // For address,mac,mac the third column finds index 1 and is refused.
        if (std::find(header.begin(), header.begin() + static_cast<std::ptrdiff_t>(i), name) !=
            header.begin() + static_cast<std::ptrdiff_t>(i))
            return "row 1: column \"" + name + "\" appears twice";
    }
    return {};
}

} // namespace

std::string NormalizedMac(std::string_view text)
{
    // Positions 2, 5, 8, 11 and 14 must be separators and the other twelve hex digits. Both
    // separators come out as ":", so 00-1a-2b-00-00-01 gives 00:1A:2B:00:00:01.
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
            // The cast matters: a plain char may be negative, and isxdigit is undefined for such
            // values.
            if (!std::isxdigit(static_cast<unsigned char>(c)))
                return {};
            mac.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
        }
    }
    return mac;
}

PlanCheck CheckPlan(std::string_view text)
{
    const CsvTable table = ParseCsv(text);
    if (!table.error.empty())
        return Refused(table.error);
    if (table.records.empty())
        return Refused("row 1: the header row is missing");
    const CsvRecord& header = table.records.front();
    if (std::string error = CheckHeader(header); !error.empty())
        return Refused(error);

    PlanCheck check;
    std::map<std::string, int> rowOfAddress;
    for (std::size_t r = 1; r < table.records.size(); ++r) {
        const CsvRecord& record = table.records[r];
        PlanRow row;
        // The header is record 0 and row 1, so the record at r = 1 is row 2.
        row.row = static_cast<int>(r) + 1;
        // The cells below are read by the header's positions, so the sizes must agree. As the
        // header is not empty, this also makes record.front() valid.
        if (record.size() != header.size())
            return Refused("row " + std::to_string(row.row) + ": " + std::to_string(record.size()) +
                           " columns, the header has " + std::to_string(header.size()));
        const std::optional<std::uint32_t> address = AddressNumber(record.front());
        if (!address)
            return Refused(Where(row.row, kAddressColumn) + "\"" + record.front() +
                           "\" is not a valid unit address");
        row.address = AddressText(*address);
        // The key is rebuilt from the number, so two spellings of one address would still collide.
        if (const auto [known, added] = rowOfAddress.emplace(row.address, row.row); !added)
            return Refused(Where(row.row, kAddressColumn) + row.address + " is also on row " +
                           std::to_string(known->second));
        for (std::size_t c = 1; c < header.size(); ++c) {
            const std::string& value = record[c];
            // An empty cell means no change.
            if (value.empty())
                continue;
            if (header[c] == kMacColumn) {
                row.mac = NormalizedMac(value);
                if (row.mac.empty())
                    return Refused(Where(row.row, kMacColumn) + "\"" + value +
                                   "\" is not a MAC address like 00:1A:2B:00:00:01");
                continue;
            }
            MainUnit::ParsedEdit parsed = MainUnit::ParseFieldEdit(header[c] + "=" + value);
            if (!parsed.edit) {
                // why only views parsed.error, which lives until the return has copied the text.
                std::string_view why = parsed.error;
                if (why.starts_with(kToolPrefix))
                    why.remove_prefix(kToolPrefix.size());
                return Refused(Where(row.row, header[c]) + std::string(why));
            }
            row.edits.push_back({header[c], std::move(parsed.edit)});
        }
        check.rows.push_back(std::move(row));
    }
    return check;
}

} // namespace vel::site
