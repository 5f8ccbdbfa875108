// velctl apply: connect, edit and "Применить" as the main window does them.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/address_rules.h"
#include "core/apply_list.h"
#include "core/byte_escaping.h"
#include "core/device_result.h"
#include "core/field_edit.h"
#include "core/parameter_catalogue.h"
#include "core/vel_type.h"
#include "site/address_check.h"
#include "site/backup.h"
#include "site/edited_list.h"
#include "site/restore.h"
#include "site/targets.h"
#include "velctl/commands.h"
#include "velctl/output.h"
#include "velctl/shared_steps.h"
#include "velctl/site_file.h"

namespace vel::velctl {
namespace {

constexpr std::string_view kDryRun = "--dry-run";
constexpr std::string_view kFrom = "--from";
// Printed for a password whatever its value, so neither its length nor its being empty shows.
constexpr std::string_view kHiddenValue = "***";

// The address is a view into the command line, so the arguments have to outlive the request; the
// file name and field names are copies. An empty backupFile means the settings are read from the
// unit.
struct ApplyRequest {
    std::string_view address;
    bool dryRun = false;
    bool allowAddressInUse = false;
    std::optional<std::string> backupFile;
    // edits and editedFields grow together: entry i of the second is the field name typed for
    // entry i of the first.
    std::vector<core::FieldEdit> edits;
    std::vector<std::string> editedFields;
};

// Checks every argument before anything is sent.
ParsedArguments<ApplyRequest> ParseArguments(std::span<const std::string_view> args)
{
    using Parsed = ParsedArguments<ApplyRequest>;
    // Help is looked for in the whole command line before anything else is judged, so it wins even
    // next to a bad argument.
    if (std::ranges::find(args, "--help") != args.end())
        return Parsed::Help();
    Parsed parsed;
    ApplyRequest& request = parsed.request;
    bool haveAddress = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == kDryRun) {
            request.dryRun = true;
        } else if (arg == kAllowAddressInUse) {
            request.allowAddressInUse = true;
        } else if (arg == kFrom) {
            // With --from as the last argument no file name follows: for two arguments and i = 1,
            // i + 1 equals the size. A second --from is refused instead of replacing the first.
            if (i + 1 == args.size() || request.backupFile)
                return Parsed::Bad();
            // Stepping i over the file name keeps the loop from taking it for the address or an
            // edit. Whatever follows --from is the name, even if it begins with "--".
            request.backupFile = std::string(args[++i]);
        } else if (!haveAddress) {
            // The first argument that is no known option becomes the address, so an unknown option
            // has to be caught here. Once the address is known, anything left over goes to
            // ParseFieldEdit.
            if (arg.starts_with("--"))
                return Parsed::Bad(Joined("unknown option ", arg));
            request.address = arg;
            haveAddress = true;
        } else {
            core::ParsedEdit edit = core::ParseFieldEdit(arg);
            // The reason may quote the argument, so its control bytes are escaped before it
            // reaches the terminal.
            if (!edit.edit)
                return Parsed::Bad(core::EscapeControlBytes(edit.error));
            request.edits.push_back(std::move(edit.edit));
            // "VolumeEdit=50" gives "VolumeEdit". Only the first "=" counts, so a value may
            // contain more of them.
            request.editedFields.emplace_back(arg.substr(0, arg.find('=')));
        }
    }
    if (!haveAddress)
        return Parsed::Bad();
    return parsed;
}

// The backup's settings; empty after saying why the file cannot be one.
std::optional<core::SettingsList> LoadBackup(const std::string& path)
{
    const std::optional<std::string> text = ReadSiteFile(path, "backup");
    if (!text)
        return std::nullopt;
    site::BackupParse parsed = site::ParseBackup(*text);
    if (!parsed.error.empty()) {
        PrintError("velctl: ", path, " is not a settings list: ", parsed.error, "\n");
        return std::nullopt;
    }
    // The settings are a member of a local, which a plain return would copy; the move avoids that.
    return std::move(parsed.settings);
}

// Shows the list one line per setting. The text is built completely and then printed with a single
// call.
void PrintList(const core::SettingsList& list)
{
    std::string text;
    for (const std::string& line : list.Lines()) {
        const core::NameValue nv = core::SplitLine(line);
        // A password can only be recognised by its name, so a line without a separator is printed
        // like an ordinary one, escaped.
        if (nv.hasSeparator && core::CarriesDevicePassword(nv.name))
            text += Joined(nv.name, '=', kHiddenValue, '\n');
        else
            // A unit's bytes reach the terminal escaped.
            text += Joined(core::EscapeControlBytes(line), '\n');
    }
    Print(text);
}

// A post answered with a status other than 2xx is a failed write: the unit may or may not
// have taken the values, and a script must not go on as if it had.
int WriteOutcome(core::DeviceResult code, int httpStatus)
{
    // The device result is judged first, since the HTTP status matters only for a post that got
    // its answer. The enum's values double as exit codes.
    if (code != core::DeviceResult::Ok) {
        PrintError(core::DeviceResultMessage(code), "\n");
        return static_cast<int>(code);
    }
    // Ok with 204 ends in kExitOk, while Ok with 302 or 401 ends in the code of OtherFailure.
    if (httpStatus < 200 || httpStatus > 299) {
        PrintError("velctl: the unit answered the write with HTTP status ", httpStatus,
                   "; it may or may not have taken the values\n");
        return static_cast<int>(core::DeviceResult::OtherFailure);
    }
    return kExitOk;
}

int EditFailureExit(site::EditFailure failure, const std::string& error)
{
    // The text may quote a value from the unit or the file.
    PrintError(core::EscapeControlBytes(error), "\n");
    // A refused edit is the caller's mistake and counts as wrong usage; any other failure lies in
    // the values the edit was applied to.
    return failure == site::EditFailure::EditRefused ? kExitUsage : kExitUnusableSettings;
}

int AddressInUseExit(const site::AddressHolder& holder)
{
    PrintError("velctl: ", site::AddressInUseReason(holder), "; nothing was written (",
               kAllowAddressInUse, " writes all the same)\n");
    return kExitAddressInUse;
}

// apply --from: the backup goes on as the site window restores it.
int Restore(const GlobalOptions& options, const ApplyRequest& request,
            const core::SettingsList& backup)
{
    // Checked before the password is looked up: a bad address needs nothing else.
    if (!core::IsValidIpAddress(request.address)) {
        PrintError(core::kMessageBadAddress, "\n");
        return kExitUsage;
    }
    // Collects the whole job for RestoreBackup. The password is filled in just below, and
    // knownUnits stays empty because no search has run.
    site::RestoreRequest restore{.address = std::string(request.address),
                                 .backup = backup,
                                 .edits = request.edits,
                                 .editedFields = request.editedFields,
                                 .password = {},
                                 .dryRun = request.dryRun,
                                 .allowAddressInUse = request.allowAddressInUse,
                                 .knownUnits = {}};
    if (!LoadPassword(options, restore.password))
        return kExitNoPassword;
    site::NetworkAddressProbe probe;
    // The read, the checks and the write all happen in this call; the rest of the function only
    // turns its status into output and an exit code.
    const site::RestoreResult result = site::RestoreBackup(restore, probe);
    if (result.echoUnavailable)
        PrintEchoUnavailable();
    using Status = site::RestoreResult::Status;
    // Each status that ends without a write attempt returns from its own case. Only the two that
    // tried to write leave the switch.
    switch (result.status) {
    case Status::ReadFailed:
        PrintError(result.detail, "\n");
        return static_cast<int>(result.device);
    case Status::KindMismatch:
        PrintError("velctl: the backup is of kind ", result.backupKind, ", the unit at ",
                   request.address, " of kind ", result.unitKind, "; nothing was written\n");
        return kExitKindMismatch;
    case Status::Refused:
        return EditFailureExit(result.refusal, result.detail);
    case Status::AddressInUse:
        // The holder is dereferenced without a test, so this status must always come with one.
        return AddressInUseExit(*result.holder);
    // The dry run ends here: the list is shown and the exit code is that of success.
    case Status::WouldWrite:
        PrintList(result.applyList);
        return kExitOk;
    case Status::Written:
    case Status::WriteFailed:
        break;
    }
    // Printed for a failed write too, so the operator sees which values were sent or attempted.
    // WriteOutcome then chooses the exit code.
    PrintList(result.applyList);
    return WriteOutcome(result.device, result.httpStatus);
}

// Without --from the steps are read, edit, check the new address, print, write. Each can end the
// command, so whatever fails before WriteApplyList leaves the unit as it was.
int RunApply(const GlobalOptions& options, std::span<const std::string_view> args)
{
    const ParsedArguments<ApplyRequest> parsed = ParseArguments(args);
    if (const std::optional<int> exit = HelpOrUsageError(parsed, kApplyCommand))
        return *exit;
    const ApplyRequest& request = parsed.request;
    if (request.backupFile) {
        const std::optional<core::SettingsList> backup = LoadBackup(*request.backupFile);
        // A file that cannot be used ends the command before the password is looked up or the unit
        // contacted.
        return backup ? Restore(options, request, *backup) : kExitUsage;
    }
    core::SettingsList readList;
    std::string password;
    // Fills both the list and the password, which the edit and the write need later. A result
    // other than 0 is already the exit code.
    if (const int failure = ReadUnit(options, request.address, readList, password); failure != 0)
        return failure;
    // The kind comes from the list the unit has just given, not from the command line; it is
    // handed on with the edits.
    const core::TVelType kind = core::GetVelType(readList);
    const site::EditedList edited =
        site::BuildEditedList(readList, kind, request.edits, request.editedFields, password);
    if (edited.failure != site::EditFailure::None)
        return EditFailureExit(edited.failure, edited.error);
    if (!request.allowAddressInUse) {
        // Three addresses are compared because they can differ: the one in the unit's own
        // settings, the one it was reached at, and the one the new list would give it. An address
        // that cannot be turned into a number counts as 0.
        const site::AddressMove move{.own = site::UnitAddress(readList),
                                     .reachedAt = site::AddressNumber(request.address).value_or(0),
                                     .to = site::UnitAddress(edited.applyList)};
        site::NetworkAddressProbe probe;
        const site::AddressCheck check = site::CheckAddressesFree({move}, {}, probe);
        if (check.echoUnavailable)
            PrintEchoUnavailable();
        // One move was asked about, so the first entry is its answer; an empty entry means that no
        // holder was found.
        if (check.holders.front())
            return AddressInUseExit(*check.holders.front());
    }
    // Comes before the write, so the list is on stdout even when the write then fails.
    PrintList(edited.applyList);
    // The dry run stops only after the address check, so it also reports an address in use.
    if (request.dryRun)
        return kExitOk;
    const site::WriteResult written =
        site::WriteApplyList(std::string(request.address), edited.applyList, password);
    return WriteOutcome(written.code, written.status);
}

} // namespace

// RunApply names this object before its definition here, which needs the earlier declaration. The
// help text repeats the exit codes, value ranges and file limits, so a change to any of them has
// to be made here as well.
const Command kApplyCommand = {
    "apply",
    "edits and writes a unit as the window does",
    R"(apply ADDRESS [--from FILE] [--dry-run] [--allow-address-in-use] [FIELD=VALUE ...]
    Reads the unit, fills the window's fields from it, applies each FIELD=VALUE in the
    order given as an operator's edit, prints the list that "Применить" would write
    (password values as ***) and, without --dry-run, writes it to the unit. Every
    FIELD=VALUE is checked before anything is sent.
    --from FILE restores a backup: FILE holds the 63 lines "velctl read" printed. The
    fields are filled from FILE instead of the unit (the edits still apply, so a
    replacement unit can take the old unit's settings with a new address or name).
    Every value of FILE must be one a read-out gives for its setting: VELTYPE VELTN,
    VELGL or VELUNK; a number (the names B..., N8B..., W...) digits only, or empty for a
    field the unit did not show; a list's selection letters, digits or "_"; texts (S...)
    as they are. FILE must be a regular file of at most 16 MiB.
    Text fields, trimmed at both ends as the window trims them: NewIPAddressEdit
      NewMaskEdit NewGWEdit NewDNSEdit DHCPNameEdit SNMPLocEdit; taken as typed:
      StreamIPAddrEdit NewIPAddressGLEdit NewMaskGLEdit NewGWGLEdit StreamIPAddrGLEdit
    VolumeEdit (0 to 100); lists by item index: StreamTypeEdit (0 to 3),
      StreamConnTypeGLEdit (0 to 2), StreamBitrateGLEdit (0 to 6); IsIpAddressStatic (0 or 1).
    Each edited field must be one the unit's kind writes and, where the write takes it,
    pass the rules behind the window's colours: a unit address, a subnet mask, a gateway
    empty or in the unit's subnet, a DNS server empty or an address, and a stream address
    of the stream type chosen (the terminal's addresses are written with
    IsIpAddressStatic=1 only; an address or mask edit re-checks the gateway).
    When the write gives the unit a new address (an edit, or FILE's address), the address
    must be free ("Addresses in use" in velctl --help): else exit 9, naming what answered, and
    nothing is written (--dry-run checks too); --allow-address-in-use makes no such check.
    Exit codes as for read; 6 when the unit's (or FILE's) values hold an address or a
    number the window cannot take, or lack any of the unit's address, mask or gateway
    octets (the reason on stderr; nothing is written);
    after the read, 0 when the unit took the write, 1 when it refused the password
    ("Ошибка авторизации"), 2 to 4 for other write failures: 4 also when the unit answered
    the write with a status other than 2xx (named on stderr: it may or may not have taken
    the values); 9 when the new address is in use; 64 for a bad FIELD=VALUE (naming the field, and the unit's kind for a
    field it does not write), or a FILE that is not a settings list (a missing or unknown
    name, a line without "=", a bad \xHH escape, a value no unit gives: the line and the
    setting named) or not a regular file of at most 16 MiB, before anything is sent;
    7 when FILE's VELTYPE is not the unit's kind (nothing is written).)",
    RunApply,
};

} // namespace vel::velctl
