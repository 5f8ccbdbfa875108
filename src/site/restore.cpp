/*
 * Takes one unit through a backup restore as a chain of gates: read, compare kinds, build the
 * list, check the new address, write. Each gate that fails returns at once with its own status, so
 * the write at the end is reached only when all before it have passed. The settings read at the
 * start serve the kind check and give the unit's own address for the move check.
 */
#include "site/restore.h"

#include "core/parameter_catalogue.h"
#include "core/vel_type.h"
#include "device/read_out.h"
#include "site/targets.h"

namespace vel::site {

RestoreResult RestoreBackup(const RestoreRequest& request, AddressProbe& probe)
{
    using Status = RestoreResult::Status;
    // The status starts as ReadFailed, so the first return below adds only the code and message.
    RestoreResult result;
    const device::ReadResult read = device::ReadVelSettings(request.address, request.password);
    if (read.code != core::DeviceResult::Ok) {
        result.device = read.code;
        result.detail = read.message;
        return result;
    }
    const core::TVelType kind = core::GetVelType(read.settings);
    if (core::GetVelType(request.backup) != kind) {
        result.status = Status::KindMismatch;
        result.backupKind = request.backup.Value(core::catalogue::kVelType);
        result.unitKind = read.settings.Value(core::catalogue::kVelType);
        return result;
    }
    const EditedList edited = BuildEditedList(request.backup, kind, request.edits,
                                              request.editedFields, request.password);
    if (edited.failure != EditFailure::None) {
        result.status = Status::Refused;
        result.refusal = edited.failure;
        result.detail = edited.error;
        return result;
    }
    // Stored before the address check, so an AddressInUse result and a dry run carry the list too.
    result.applyList = edited.applyList;
    if (!request.allowAddressInUse) {
        const AddressMove move{.own = UnitAddress(read.settings),
                               .reachedAt = AddressNumber(request.address).value_or(0),
                               .to = UnitAddress(edited.applyList)};
        const AddressCheck check = CheckAddressesFree({move}, request.knownUnits, probe);
        result.echoUnavailable = check.echoUnavailable;
        if (check.holders.front()) {
            result.status = Status::AddressInUse;
            result.holder = check.holders.front();
            return result;
        }
    }
    if (request.dryRun) {
        result.status = Status::WouldWrite;
        return result;
    }
    const WriteResult written = WriteApplyList(request.address, edited.applyList, request.password);
    result.device = written.code;
    result.httpStatus = written.status;
    // Both tests are needed: an Ok code with an HTTP error status still counts as WriteFailed.
    result.status = written.code == core::DeviceResult::Ok && written.Successful()
                        ? Status::Written
                        : Status::WriteFailed;
    return result;
}

} // namespace vel::site
