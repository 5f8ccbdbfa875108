/*
 * Carries a bulk edit from the selected units to a plan. CommonFields says what can be offered,
 * CheckEdits tries the values on each unit's settings without writing anything, and EditPlan turns
 * units and values into table text that site::ParsePlan reads. The functions share no state: the
 * caller passes the same units and edits to the check and to the plan.
 */
#include "gui/site/site_edits.h"

#include <algorithm>

#include "core/field_edit.h"
#include "core/vel_type.h"
#include "core/write_checks.h"
#include "gui/write_refusal_text.h"
#include "site/csv.h"
#include "site/edited_list.h"
#include "site/targets.h"

namespace vel::gui {

// Intersects the fields of the units' kinds: a field stays only if each unit's kind writes it, so
// a mixed selection offers fewer fields than a uniform one.
std::vector<std::string> CommonFields(const std::vector<site::InventoryRow>& units)
{
    std::vector<std::string> fields;
    // The test for an empty selection is needed because all_of is true for an empty range, which
    // would offer every field below.
    if (units.empty() || std::ranges::any_of(units, [](const site::InventoryRow& unit) {
            return unit.result != core::DeviceResult::Ok;
        }))
        return fields;
    for (const std::string_view field : core::FieldNames()) {
        if (std::ranges::all_of(units, [field](const site::InventoryRow& unit) {
                return core::KindWritesField(core::GetVelType(unit.settings), field);
            }))
            fields.emplace_back(field);
    }
    return fields;
}

// Works in two passes: the values are parsed once, then tried on each unit. The first refusal ends
// the check, so the operator sees one problem at a time.
std::optional<BulkEditRefusal> CheckEdits(const std::vector<site::InventoryRow>& units,
                                          const std::vector<FieldValue>& edits)
{
    std::vector<core::FieldEdit> parsed;
    std::vector<std::string> edited;
    for (const FieldValue& value : edits) {
        // A plan's empty cell leaves the field as it is.
        if (value.value.empty())
            return BulkEditRefusal{value.field,
                                   QStringLiteral("Пустое значение не записывается: снимите "
                                                  "отметку поля, чтобы оставить его как есть")};
        core::ParsedEdit edit = core::ParseFieldEdit(value.field + "=" + value.value);
        if (!edit.edit)
            return BulkEditRefusal{value.field, QString::fromStdString(edit.error)};
        parsed.push_back(std::move(edit.edit));
        edited.push_back(value.field);
    }
    for (const site::InventoryRow& unit : units) {
        // A unit whose settings the window cannot take is reported by the write itself.
        std::optional<core::WindowFields> fields = site::FilledFields(unit.settings);
        if (!fields)
            continue;
        // All edits go in before the check, so values that depend on each other are judged in
        // their final state and not half changed.
        for (const core::FieldEdit& edit : parsed)
            edit(*fields);
        const std::optional<core::EditRefusal> refusal =
            core::CheckEditedFields(core::GetVelType(unit.settings), *fields, edited);
        if (!refusal)
            continue;
        QString text = WriteRefusalText(*refusal);
        // With a single unit selected its address would tell the operator nothing new.
        if (units.size() > 1)
            text = QStringLiteral("Блок %1. ")
                       .arg(QString::fromStdString(site::AddressText(unit.address))) +
                   text;
        return BulkEditRefusal{refusal->field, text};
    }
    return std::nullopt;
}

site::ParsedPlan EditPlan(const std::vector<site::InventoryRow>& units,
                          const std::vector<FieldValue>& edits)
{
    // One identified unit is enough to add the MAC column for the whole table; units without an
    // identity then get an empty cell.
    const bool withMac = std::ranges::any_of(
        units, [](const site::InventoryRow& unit) { return unit.identity.has_value(); });
    site::CsvRecord header = {std::string(site::kAddressColumn)};
    if (withMac)
        header.emplace_back(site::kMacColumn);
    for (const FieldValue& value : edits)
        header.push_back(value.field);
    std::string table = site::CsvLine(header);
    for (const site::InventoryRow& unit : units) {
        site::CsvRecord record = {site::AddressText(unit.address)};
        if (withMac)
            record.push_back(unit.identity ? unit.identity->MACAddress : std::string());
        // Cells follow the header's order: address, MAC if present, then the edits. Two edits with
        // a MAC column make four cells in each record, and a skipped cell would shift values under
        // the wrong field.
        for (const FieldValue& value : edits)
            record.push_back(site::InertCell(value.value));
        table += site::CsvLine(record);
    }
    return site::ParsePlan(table);
}

} // namespace vel::gui
