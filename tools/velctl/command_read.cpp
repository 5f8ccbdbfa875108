// velctl read ADDRESS: the read-out as the window's connect does it, printed as the list.
#include <iostream>
#include <string>
#include <utility>

#include "commands.h"
#include "core/address_rules.h"
#include "core/byte_escaping.h"
#include "core/device_result.h"
#include "core/settings_list.h"
#include "device/read_out.h"

namespace vel::velctl {

int ReadUnit(const GlobalOptions& options, std::string_view address, SettingsList& settings,
             std::string& password)
{
    // Checked before the password is looked up: a bad address needs nothing else.
    if (!ToolsUnit::IsValidIpAddress(address)) {
        std::cerr << kMessageBadAddress << "\n";
        return kExitUsage;
    }
    if (!LoadPassword(options, password))
        return kExitNoPassword;
    HTTPToolsUnit::ReadResult result = HTTPToolsUnit::ReadVelSettings(address, password);
    if (result.code != DeviceResult::Ok) {
        std::cerr << result.message << "\n";
        return static_cast<int>(result.code);
    }
    settings = std::move(result.settings);
    return 0;
}

int RunRead(const GlobalOptions& options, std::span<const std::string_view> args)
{
    if (args.size() != 1) {
        std::cerr << "Usage: velctl [--password-file FILE] read ADDRESS\n";
        return kExitUsage;
    }
    SettingsList settings;
    std::string password;
    if (const int failure = ReadUnit(options, args[0], settings, password); failure != 0)
        return failure;
    // A unit's bytes reach the terminal escaped: a line feed in a value cannot forge a line,
    // an escape sequence cannot drive the terminal.
    for (const std::string& line : settings.Lines())
        std::cout << ToolsUnit::EscapeControlBytes(line) << '\n';
    std::cout.flush();
    return 0;
}

} // namespace vel::velctl
