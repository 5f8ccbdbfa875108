#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/device_result.h"
#include "core/field_edit.h"
#include "core/settings_list.h"
#include "core/vel_type.h"
#include "core/window_fields.h"

namespace vel::site {

// Why no write could be built.
enum class EditFailure {
    None,
    // The settings the fields are filled from hold an address or a number the window cannot
    // take, or lack or garble one of the unit's network octets.
    UnusableSettings,
    // An edit fails the window's rules or names a field the unit's kind does not write.
    EditRefused,
};

struct EditedList {
    EditFailure failure = EditFailure::None;
    std::string error;            // why, when failure is not None
    std::string refusedField;     // the field an EditRefused failure names
    std::string refusalReason;    // what its value must be
    core::WindowFields fields;    // after the fill and the edits
    core::SettingsList applyList; // what "Применить" writes
};

// The window's work between a read-out and "Применить": fill the fields from `source`, apply
// the edits in order, check the edited fields (named in editedFields) as "Применить" must,
// build the apply list for `kind`. Nothing is built from a source whose address, mask and
// gateway octets are not all plain numbers from 0 to 255: the fill would read them as zeros.
[[nodiscard]] EditedList BuildEditedList(core::SettingsList source, core::TVelType kind,
                                         const std::vector<core::FieldEdit>& edits,
                                         const std::vector<std::string>& editedFields,
                                         const std::string& password);

// The window's fields as the fill leaves them for the settings; nullopt when the fill would
// refuse them (an address or a number the window cannot take).
[[nodiscard]] std::optional<core::WindowFields> FilledFields(core::SettingsList source);

struct WriteResult {
    core::DeviceResult code =
        core::DeviceResult::OtherFailure; // AuthRefused when the unit answered 401
    int status = 0;                       // the unit's last HTTP status, 0 when none arrived
    [[nodiscard]] bool Successful() const { return status >= 200 && status <= 299; }
};

// Writes the list as "Применить" does, with the status the unit answered.
[[nodiscard]] WriteResult WriteApplyList(const std::string& address,
                                         const core::SettingsList& applyList,
                                         const std::string& password);

} // namespace vel::site
