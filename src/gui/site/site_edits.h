#pragma once

#include <optional>
#include <string>
#include <vector>

#include "gui/site/bulk_edit_dialog.h"
#include "site/inventory.h"
#include "site/plan_file.h"

// The site window's changes as plans: the same rows a person would save for velctl plan, so
// both write exactly the same.
namespace vel::gui {

// The fields that every unit's kind writes, in the window's order; none for a unit that was
// not read.
[[nodiscard]] std::vector<std::string> CommonFields(const std::vector<site::InventoryRow>& units);

// The first value that a unit could not take by the main window's rules, checked on each
// unit's fields as the fill leaves them.
[[nodiscard]] std::optional<BulkEditRefusal>
CheckEdits(const std::vector<site::InventoryRow>& units, const std::vector<FieldValue>& edits);

// The plan that gives each unit the values: one row per unit with its address, its MAC when
// the search found it (so that the write goes to that unit alone), and the fields.
[[nodiscard]] site::ParsedPlan EditPlan(const std::vector<site::InventoryRow>& units,
                                        const std::vector<FieldValue>& edits);

} // namespace vel::gui
