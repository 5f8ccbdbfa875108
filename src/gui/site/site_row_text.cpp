/*
 * Turns an inventory row into the texts the site window shows. RowText asks the engine for the
 * row's record, and Columns says which cell of it holds what, so the column order is taken from
 * site::InventoryHeader and not repeated here. Most cells pass through site::CellValue and
 * DeviceNameText; the address, the kind and the result have rules of their own.
 */
#include "gui/site/site_row_text.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "core/device_result.h"
#include "core/field_edit.h"
#include "core/vel_type.h"
#include "gui/device_name_text.h"
#include "site/csv.h"
#include "site/targets.h"

namespace vel::gui {
namespace {

const QString kReadText = QStringLiteral("OK");
const QString kInterruptedText = QStringLiteral("Прервано");
// The main window's words for the kinds, for a unit the search did not name.
const QString kTerminalText = QStringLiteral("ВЕЛ ТН");
const QString kCentralText = QStringLiteral("ВЕЛ ГЛ");
const QString kUnknownKindText = QStringLiteral("Не определен");

// Where inventory's record holds each cell the table shows.
struct RecordColumns {
    std::size_t mac = 0;
    std::size_t type = 0;
    std::size_t version = 0;
    std::size_t name = 0;
    std::vector<std::size_t> fields; // in the order of core::FieldNames()
};

// Built once, on the first call, and shared by all later ones; this relies on the header staying
// the same while the program runs.
const RecordColumns& Columns()
{
    static const RecordColumns columns = [] {
        const std::vector<std::string> header = site::InventoryHeader();
        const auto at = [&header](std::string_view name) {
            // The name must be in the header exactly as written: for one that is not found the
            // index is the header's length, which is no cell.
            return static_cast<std::size_t>(std::ranges::find(header, name) - header.begin());
        };
        RecordColumns found{at("mac"), at("type"), at("version"), at("name"), {}};
        for (const std::string_view field : core::FieldNames())
            found.fields.push_back(at(field));
        return found;
    }();
    return columns;
}

// Goes from the field's name to its place in core::FieldNames(), from there to the record's
// column, and then to the cell. The field must be one of FieldNames().
QString FieldCell(const std::vector<std::string>& record, std::string_view field)
{
    const auto names = core::FieldNames();
    const auto position = static_cast<std::size_t>(std::ranges::find(names, field) - names.begin());
    return DeviceNameText(site::CellValue(record[Columns().fields[position]]));
}

QString ResultText(const site::InventoryRow& row)
{
    if (row.result == core::DeviceResult::Ok)
        return kReadText;
    // Comes before the message, so a read cut by a cancel is shown as interrupted even if it also
    // carries an error text.
    if (row.interrupted)
        return kInterruptedText;
    if (!row.message.empty())
        return QString::fromStdString(row.message);
    return QString::fromUtf8(core::DeviceResultMessage(row.result));
}

// The search's type name wins; without it the kind is worked out from the settings that were read.
QString KindText(const site::InventoryRow& row, const QString& searchType)
{
    if (!searchType.isEmpty())
        return searchType;
    switch (core::GetVelType(row.settings)) {
    case core::TVelType::velTN:
        return kTerminalText;
    case core::TVelType::velGL:
        return kCentralText;
    case core::TVelType::velUnknown:
        break;
    }
    // Only a successful read can say that the kind is unknown; after a failed one the cell stays
    // empty.
    return row.result == core::DeviceResult::Ok ? kUnknownKindText : QString();
}

} // namespace

SiteRowText RowText(const site::InventoryRow& row)
{
    const std::vector<std::string> record = site::InventoryRecord(row);
    const RecordColumns& at = Columns();
    const auto cell = [&record](std::size_t index) {
        return DeviceNameText(site::CellValue(record[index]));
    };
    SiteRowText text;
    text.address = QString::fromStdString(site::AddressText(row.address));
    text.mac = cell(at.mac);
    text.kind = KindText(row, cell(at.type));
    text.version = cell(at.version);
    // Without the search the unit's own DHCP name stands for the name it answers with.
    text.name = row.identity ? cell(at.name) : FieldCell(record, "DHCPNameEdit");
    text.location = FieldCell(record, "SNMPLocEdit");
    text.result = ResultText(row);
    // Appended in the order of core::FieldNames(), which readers of text.fields count on to match
    // a value to its field by index.
    for (const std::size_t index : at.fields)
        text.fields.append(cell(index));
    return text;
}

} // namespace vel::gui
