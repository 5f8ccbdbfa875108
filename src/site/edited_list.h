#pragma once

#include <string>
#include <vector>

#include "core/device_result.h"
#include "core/field_edit.h"
#include "core/settings_list.h"
#include "core/vel_type.h"
#include "core/window_fields.h"

namespace vel::site {

// The apply step's exit code when the fields hold what the window cannot take, or the
// settings the fields are filled from lack one of the unit's network octets.
inline constexpr int kResultFieldsError = 6;
// The apply step's exit code when an edit fails the window's rules or names a field the
// unit's kind does not write.
inline constexpr int kResultEditRefused = 64;

struct EditedList {
    int failure = 0; // 0, or kResultFieldsError or kResultEditRefused with the error's text
    std::string error;
    MainUnit::WindowFields fields; // after the fill and the edits
    SettingsList applyList;        // what "Применить" writes
};

// The window's work between a read-out and "Применить": fill the fields from `source`, apply
// the edits in order, check the edited fields (named in editedFields) as "Применить" must,
// build the apply list for `kind`. Nothing is built from a source without the unit's address,
// mask and gateway octets.
[[nodiscard]] EditedList BuildEditedList(SettingsList source, TVelType kind,
                                         const std::vector<MainUnit::FieldEdit>& edits,
                                         const std::vector<std::string>& editedFields,
                                         const std::string& password);

struct WriteResult {
    int code = static_cast<int>(DeviceResult::OtherFailure); // as apply gives it
    int status = 0; // the unit's last HTTP status, 0 when none arrived
    [[nodiscard]] bool Successful() const { return status >= 200 && status <= 299; }
};

// Writes the list as "Применить" does and gives apply's result: the device result code (1 when
// the unit answered the post with 401, a refused password), with the status the unit answered.
[[nodiscard]] WriteResult WriteApplyList(const std::string& address, const SettingsList& applyList,
                                         const std::string& password);

} // namespace vel::site
