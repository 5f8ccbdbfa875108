#pragma once

#include <string>
#include <vector>

#include "core/field_edit.h"
#include "core/settings_list.h"
#include "core/vel_type.h"
#include "core/window_fields.h"

namespace vel::site {

// The apply step's exit code when the fields hold what the window cannot take.
inline constexpr int kResultFieldsError = 6;

struct EditedList {
    int failure = 0; // 0, or kResultFieldsError with the error's text
    std::string error;
    MainUnit::WindowFields fields; // after the fill and the edits
    SettingsList applyList;        // what "Применить" writes
};

// The window's work between a read-out and "Применить": fill the fields from `source`, apply
// the edits in order, build the apply list for `kind`.
[[nodiscard]] EditedList BuildEditedList(SettingsList source, TVelType kind,
                                         const std::vector<MainUnit::FieldEdit>& edits,
                                         const std::string& password);

// Writes the list as "Применить" does and gives apply's result: the device result code (1 when
// the unit answered the post with 401, a refused password).
[[nodiscard]] int WriteApplyList(const std::string& address, const SettingsList& applyList,
                                 const std::string& password);

} // namespace vel::site
