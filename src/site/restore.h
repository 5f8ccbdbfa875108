#pragma once

#include <string>
#include <vector>

#include "core/device_result.h"
#include "core/field_edit.h"
#include "core/settings_list.h"
#include "site/edited_list.h"

namespace vel::site {

struct RestoreResult {
    enum class Status {
        Written,      // the unit took the backup (status holds its answer)
        ReadFailed,   // the unit could not be read (device, detail)
        KindMismatch, // the backup is of another kind than the unit (backupKind, unitKind)
        Refused,      // the backup or an edit cannot be written (detail)
        WriteFailed,  // the write failed or the unit did not take it (device, status)
    };
    Status status = Status::ReadFailed;
    core::DeviceResult device = core::DeviceResult::Ok;
    std::string detail;
    std::string backupKind; // the kind markers, VELTN or VELGL
    std::string unitKind;
    int httpStatus = 0;
};

// Puts a backup onto the unit at `address`, as apply --from does: the unit is read for its
// kind, the window's fields are filled from the backup, the edits applied and checked, and the
// result written. Nothing is written onto a unit of another kind.
[[nodiscard]] RestoreResult RestoreBackup(const std::string& address,
                                          const core::SettingsList& backup,
                                          const std::vector<core::FieldEdit>& edits,
                                          const std::vector<std::string>& editedFields,
                                          const std::string& password);

} // namespace vel::site
