// velctl read ADDRESS: the read-out as the window's connect does it, printed as the list.
#include <algorithm>
#include <iostream>
#include <string>
#include <utility>

#include "velctl/commands.h"
#include "core/address_rules.h"
#include "core/byte_escaping.h"
#include "core/device_result.h"
#include "core/settings_list.h"
#include "device/read_out.h"
#include "site/backup.h"

namespace vel::velctl {

int ReadUnit(const GlobalOptions& options, std::string_view address, core::SettingsList& settings,
             std::string& password)
{
    // Checked before the password is looked up: a bad address needs nothing else.
    if (!core::IsValidIpAddress(address)) {
        std::cerr << core::kMessageBadAddress << "\n";
        return kExitUsage;
    }
    if (!LoadPassword(options, password))
        return kExitNoPassword;
    device::ReadResult result = device::ReadVelSettings(address, password);
    if (result.code != core::DeviceResult::Ok) {
        std::cerr << result.message << "\n";
        return static_cast<int>(result.code);
    }
    settings = std::move(result.settings);
    return 0;
}

namespace {

int RunRead(const GlobalOptions& options, std::span<const std::string_view> args)
{
    const ParseOutcome parsed = std::ranges::find(args, "--help") != args.end() ? ParseOutcome::Help
                                : args.size() != 1                              ? ParseOutcome::Bad
                                                                                : ParseOutcome::Ok;
    if (const std::optional<int> exit = HelpOrUsageError(parsed, kReadCommand))
        return *exit;
    core::SettingsList settings;
    std::string password;
    if (const int failure = ReadUnit(options, args[0], settings, password); failure != 0)
        return failure;
    // A unit's bytes reach the terminal escaped: a line feed in a value cannot forge a line,
    // an escape sequence cannot drive the terminal.
    std::cout << site::BackupText(settings) << std::flush;
    return kExitOk;
}

} // namespace

const Command kReadCommand = {
    "read",
    "prints a unit's settings list",
    R"(read ADDRESS
    Reads the unit's settings and prints the 63 "name=value" lines of the settings list.
    Exit 0 on success; 1 to 4 the configuration page's device result code
    (1 authorisation refused, 2 no connection, 3 page not found, 4 other failure);
    5 the status page could not be read; 64 the address is not a valid unit address;
    65 no usable device password.)",
    RunRead,
};

} // namespace vel::velctl
