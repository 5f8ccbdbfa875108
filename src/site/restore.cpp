#include "site/restore.h"

#include "core/parameter_catalogue.h"
#include "core/vel_type.h"
#include "device/read_out.h"

namespace vel::site {

RestoreResult RestoreBackup(const std::string& address, const core::SettingsList& backup,
                            const std::vector<core::FieldEdit>& edits,
                            const std::vector<std::string>& editedFields,
                            const std::string& password)
{
    RestoreResult result;
    const device::ReadResult read = device::ReadVelSettings(address, password);
    if (read.code != core::DeviceResult::Ok) {
        result.device = read.code;
        result.detail = read.message;
        return result;
    }
    const core::TVelType kind = core::GetVelType(read.settings);
    if (core::GetVelType(backup) != kind) {
        result.status = RestoreResult::Status::KindMismatch;
        result.backupKind = backup.Value(core::catalogue::kVelType);
        result.unitKind = read.settings.Value(core::catalogue::kVelType);
        return result;
    }
    const EditedList edited = BuildEditedList(backup, kind, edits, editedFields, password);
    if (edited.failure != EditFailure::None) {
        result.status = RestoreResult::Status::Refused;
        result.detail = edited.error;
        return result;
    }
    const WriteResult written = WriteApplyList(address, edited.applyList, password);
    result.device = written.code;
    result.httpStatus = written.status;
    result.status = written.code == core::DeviceResult::Ok && written.Successful()
                        ? RestoreResult::Status::Written
                        : RestoreResult::Status::WriteFailed;
    return result;
}

} // namespace vel::site
