#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/device_result.h"
#include "core/field_edit.h"
#include "core/settings_list.h"
#include "site/address_check.h"
#include "site/edited_list.h"

namespace vel::site {

struct RestoreRequest {
    std::string address; // the unit the backup goes onto
    core::SettingsList backup;
    std::vector<core::FieldEdit> edits; // the operator's, applied after the fill from the backup
    std::vector<std::string> editedFields;
    std::string password;
    bool dryRun = false; // stop before the write, with the list that would be written
    // The unit is moved even onto an address in use.
    bool allowAddressInUse = false;
    // Units besides the one written that the caller knows, by address, in its own words.
    std::map<std::uint32_t, std::string> knownUnits;
};

struct RestoreResult {
    enum class Status {
        Written,      // the unit took the backup: it answered the post with a 2xx status
        WouldWrite,   // a dry run: applyList is what would be written
        ReadFailed,   // the unit could not be read (device, detail)
        KindMismatch, // the backup is of another kind than the unit (backupKind, unitKind)
        Refused,      // the backup or an edit cannot be written (refusal, detail)
        AddressInUse, // the new address is held (holder): nothing was written
        WriteFailed, // the write failed, or the unit answered it with an error (device, httpStatus)
    };
    Status status = Status::ReadFailed;
    core::DeviceResult device = core::DeviceResult::Ok;
    std::string detail;
    EditFailure refusal = EditFailure::None;
    std::string backupKind; // the kind markers, VELTN or VELGL
    std::string unitKind;
    core::SettingsList applyList; // the list built from the backup, once it could be
    std::optional<AddressHolder> holder;
    bool echoUnavailable = false; // the new address was probed by TCP only
    int httpStatus = 0;
};

// Puts a backup onto a unit, for apply --from and the site window alike: the unit is read for
// its kind, the window's fields are filled from the backup, the edits applied and checked, the
// unit's new address (when it gets one) checked to be free, and the result written. Nothing is
// written onto a unit of another kind or an address in use.
[[nodiscard]] RestoreResult RestoreBackup(const RestoreRequest& request, AddressProbe& probe);

} // namespace vel::site
