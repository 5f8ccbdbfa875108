// velctl apply: connect, edit and "Применить" as the main window does them.
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "core/apply_list.h"
#include "core/byte_escaping.h"
#include "core/device_result.h"
#include "core/field_edit.h"
#include "core/parameter_catalogue.h"
#include "core/vel_type.h"
#include "site/backup.h"
#include "site/edited_list.h"
#include "site/plan_run.h"

namespace vel::velctl {
namespace {

constexpr std::string_view kDryRun = "--dry-run";
constexpr std::string_view kFrom = "--from";
constexpr std::string_view kHiddenValue = "***";
constexpr std::string_view kUsageLine =
    "velctl: usage: velctl apply ADDRESS [--from FILE] [--dry-run] [FIELD=VALUE ...]\n";

struct ApplyRequest {
    std::string_view address;
    bool dryRun = false;
    std::optional<std::string> backupFile;
    std::vector<MainUnit::FieldEdit> edits;
    std::vector<std::string> editedFields;
};

// Checks every argument before anything is sent; prints why and gives false on a bad one.
bool ParseArguments(std::span<const std::string_view> args, ApplyRequest& request)
{
    bool haveAddress = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == kDryRun) {
            request.dryRun = true;
        } else if (arg == kFrom) {
            if (i + 1 == args.size() || request.backupFile) {
                std::cerr << kUsageLine;
                return false;
            }
            request.backupFile = std::string(args[++i]);
        } else if (!haveAddress) {
            if (arg.starts_with("--")) {
                std::cerr << "velctl: unknown option " << arg << "\n";
                return false;
            }
            request.address = arg;
            haveAddress = true;
        } else {
            MainUnit::ParsedEdit parsed = MainUnit::ParseFieldEdit(arg);
            if (!parsed.edit) {
                std::cerr << parsed.error << "\n";
                return false;
            }
            request.edits.push_back(std::move(parsed.edit));
            request.editedFields.emplace_back(arg.substr(0, arg.find('=')));
        }
    }
    if (!haveAddress) {
        std::cerr << kUsageLine;
        return false;
    }
    return true;
}

// The backup's settings; empty after saying why the file cannot be one.
std::optional<SettingsList> LoadBackup(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::cerr << "velctl: cannot read the backup " << path << "\n";
        return std::nullopt;
    }
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    site::BackupParse parsed = site::ParseBackup(text);
    if (!parsed.error.empty()) {
        std::cerr << "velctl: " << path << " is not a settings list: " << parsed.error << "\n";
        return std::nullopt;
    }
    return std::move(parsed.settings);
}
void PrintList(const SettingsList& list)
{
    for (const std::string& line : list.Lines()) {
        const NameValue nv = SplitLine(line);
        if (nv.hasSeparator && MainUnit::CarriesDevicePassword(nv.name))
            std::cout << nv.name << '=' << kHiddenValue << '\n';
        else
            // A unit's bytes reach the terminal escaped.
            std::cout << ToolsUnit::EscapeControlBytes(line) << '\n';
    }
    std::cout.flush();
}

int Write(std::string_view address, const SettingsList& list, const std::string& password)
{
    const site::WriteResult result = site::WriteApplyList(std::string(address), list, password);
    // Unlike the window, a script is also told of a write that may have been taken: it fails.
    if (result.code != 0)
        std::cerr << DeviceResultMessage(static_cast<DeviceResult>(result.code)) << "\n";
    else if (!result.Successful())
        // The unit may still have taken the values; the operator learns it did not say so.
        std::cerr << "velctl: the unit answered the write with HTTP status " << result.status
                  << "\n";
    return result.code;
}

} // namespace

int RunApply(const GlobalOptions& options, std::span<const std::string_view> args)
{
    ApplyRequest request;
    if (!ParseArguments(args, request))
        return kExitUsage;
    std::optional<SettingsList> backup;
    if (request.backupFile) {
        backup = LoadBackup(*request.backupFile);
        if (!backup)
            return kExitUsage;
    }
    SettingsList readList;
    std::string password;
    if (const int failure = ReadUnit(options, request.address, readList, password); failure != 0)
        return failure;

    const TVelType kind = ToolsUnit::GetVelType(readList);
    if (backup && ToolsUnit::GetVelType(*backup) != kind) {
        std::cerr << "velctl: the backup is of kind " << backup->Value(catalogue::kVelType)
                  << ", the unit at " << request.address << " of kind "
                  << readList.Value(catalogue::kVelType) << "; nothing was written\n";
        return site::kResultKindMismatch;
    }
    // A restore fills the fields from the backup instead of the unit.
    const site::EditedList edited = site::BuildEditedList(
        backup ? *backup : readList, kind, request.edits, request.editedFields, password);
    if (edited.failure != 0) {
        // The text may quote a value from the unit or the file.
        std::cerr << ToolsUnit::EscapeControlBytes(edited.error) << "\n";
        return edited.failure;
    }
    PrintList(edited.applyList);
    return request.dryRun ? 0 : Write(request.address, edited.applyList, password);
}

} // namespace vel::velctl
