// velctl apply: connect, edit and "Применить" as the main window does them.
#include <iostream>
#include <string>
#include <vector>

#include "commands.h"
#include "core/address_rules.h"
#include "core/apply_list.h"
#include "core/device_result.h"
#include "core/integer_text.h"
#include "core/settings_fill.h"
#include "core/vel_type.h"
#include "device/http_exchange.h"
#include "field_edit.h"

namespace vel::velctl {
namespace {

// The window would show these errors in its error box; nothing is written then.
constexpr int kExitFieldsError = 6;
constexpr std::string_view kDryRun = "--dry-run";
constexpr std::string_view kHiddenValue = "***";

struct ApplyRequest {
    std::string_view address;
    bool dryRun = false;
    std::vector<FieldEdit> edits;
};

// Checks every argument before anything is sent; prints why and gives false on a bad one.
bool ParseArguments(std::span<const std::string_view> args, ApplyRequest& request)
{
    bool haveAddress = false;
    for (const std::string_view arg : args) {
        if (arg == kDryRun) {
            request.dryRun = true;
        } else if (!haveAddress) {
            if (arg.starts_with("--")) {
                std::cerr << "velctl: unknown option " << arg << "\n";
                return false;
            }
            request.address = arg;
            haveAddress = true;
        } else {
            ParsedEdit parsed = ParseFieldEdit(arg);
            if (!parsed.edit) {
                std::cerr << parsed.error << "\n";
                return false;
            }
            request.edits.push_back(std::move(parsed.edit));
        }
    }
    if (!haveAddress) {
        std::cerr << "velctl: usage: velctl apply ADDRESS [--dry-run] [FIELD=VALUE ...]\n";
        return false;
    }
    return true;
}

void PrintList(const SettingsList& list)
{
    for (const std::string& line : list.Lines()) {
        const NameValue nv = SplitLine(line);
        if (nv.hasSeparator && MainUnit::CarriesDevicePassword(nv.name))
            std::cout << nv.name << '=' << kHiddenValue << '\n';
        else
            std::cout << line << '\n';
    }
    std::cout.flush();
}

int Write(std::string_view address, const SettingsList& list, const std::string& password)
{
    const HTTPToolsUnit::WriteResult result = HTTPToolsUnit::PostSettings(address, list, password);
    // Unlike the window, a script is also told of a write that may have been taken: it fails.
    if (result.code != DeviceResult::Ok)
        std::cerr << DeviceResultMessage(result.code) << "\n";
    return static_cast<int>(result.code);
}

} // namespace

int RunApply(const GlobalOptions& options, std::span<const std::string_view> args)
{
    ApplyRequest request;
    if (!ParseArguments(args, request))
        return kExitUsage;
    SettingsList readList;
    std::string password;
    if (const int failure = ReadUnit(options, request.address, readList, password); failure != 0)
        return failure;

    const TVelType kind = ToolsUnit::GetVelType(readList);
    MainUnit::WindowFields fields;
    SettingsList applyList;
    try {
        MainUnit::FillFields(readList, fields);
        for (const FieldEdit& edit : request.edits)
            edit(fields);
        applyList = MainUnit::BuildApplyList(kind, fields, password);
    } catch (const AddressError& error) {
        std::cerr << error.what() << "\n";
        return kExitFieldsError;
    } catch (const IntegerConversionError& error) {
        std::cerr << error.what() << "\n";
        return kExitFieldsError;
    }
    PrintList(applyList);
    return request.dryRun ? 0 : Write(request.address, applyList, password);
}

} // namespace vel::velctl
