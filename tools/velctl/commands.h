#pragma once

#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "core/discovery_answer.h"
#include "core/settings_list.h"
#include "velctl/exit_codes.h"

namespace vel::velctl {

struct GlobalOptions {
    // Empty when no --password-file was given; then the stored setting is used.
    std::string passwordFile;
};

// Reads the device password as the options say; on failure prints why and gives false.
bool LoadPassword(const GlobalOptions& options, std::string& password);

// The read-out as the window's connect does it: the address checked first (nothing is sent
// for a bad one), the password loaded, the unit read, each failure told on stderr. Gives 0
// with settings and password filled, or the exit code of the failure.
int ReadUnit(const GlobalOptions& options, std::string_view address, core::SettingsList& settings,
             std::string& password);

// One command: its name, a line for the list of commands, its usage (the synopsis on the
// first line, then what it does and its exit codes, indented) and what runs it with the
// arguments after its name.
struct Command {
    std::string_view name;
    std::string_view summary;
    std::string_view usage;
    int (*run)(const GlobalOptions& options, std::span<const std::string_view> args);
};

extern const Command kReadCommand;
extern const Command kApplyCommand;
extern const Command kDiscoverCommand;
extern const Command kInventoryCommand;
extern const Command kPlanCommand;

// What a command's argument parsing found.
enum class ParseOutcome { Ok, Help, Bad };

// "--help" prints the command's usage on stdout (exit 0); bad arguments print its synopsis
// on stderr (exit 64). Gives the exit code for either, nullopt for Ok.
[[nodiscard]] std::optional<int> HelpOrUsageError(ParseOutcome outcome, const Command& command);

// A search's length in whole seconds, 1 to a day; false for any other text.
[[nodiscard]] bool ParseSeconds(std::string_view text, int& seconds);

// One search as discover runs it, printing its lines when asked, and warning on stderr of
// every address that more than one MAC answered. Empty (after saying why) when the request
// could not be sent.
[[nodiscard]] std::optional<std::vector<core::TCEVELDevice>> SearchUnits(int seconds, bool print,
                                                                         std::stop_token stop = {});

} // namespace vel::velctl
