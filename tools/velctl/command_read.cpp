// velctl read ADDRESS: the read-out as the window's connect does it, printed as the list.
#include <algorithm>
#include <string>

#include "core/settings_list.h"
#include "site/backup.h"
#include "velctl/commands.h"
#include "velctl/output.h"
#include "velctl/shared_steps.h"

namespace vel::velctl {
namespace {

struct ReadRequest {
    std::string_view address;
};

ParsedArguments<ReadRequest> ParseArguments(std::span<const std::string_view> args)
{
    if (std::ranges::find(args, "--help") != args.end())
        return ParsedArguments<ReadRequest>::Help();
    if (args.size() != 1)
        return ParsedArguments<ReadRequest>::Bad();
    return {.request = {.address = args[0]}};
}

int RunRead(const GlobalOptions& options, std::span<const std::string_view> args)
{
    const ParsedArguments<ReadRequest> parsed = ParseArguments(args);
    if (const std::optional<int> exit = HelpOrUsageError(parsed, kReadCommand))
        return *exit;
    core::SettingsList settings;
    std::string password;
    if (const int failure = ReadUnit(options, parsed.request.address, settings, password);
        failure != 0)
        return failure;
    // A unit's bytes reach the terminal escaped: a line feed in a value cannot forge a line,
    // an escape sequence cannot drive the terminal.
    Print(site::BackupText(settings));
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
