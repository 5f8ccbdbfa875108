#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/discovery_answer.h"
#include "core/settings_list.h"

namespace vel::velctl {

// Exit codes shared by the commands.
inline constexpr int kExitUsage = 64;
inline constexpr int kExitNoPassword = 65;

struct GlobalOptions {
    // Empty when no --password-file was given; then the stored setting is used.
    std::string passwordFile;
};

// Reads the device password as the options say; on failure prints why and gives false.
bool LoadPassword(const GlobalOptions& options, std::string& password);

// The read-out as the window's connect does it: the address checked first (nothing is sent
// for a bad one), the password loaded, the unit read, each failure told on stderr. Gives 0
// with settings and password filled, or the exit code of the failure.
int ReadUnit(const GlobalOptions& options, std::string_view address, SettingsList& settings,
             std::string& password);

// Each command gets the arguments after its own name.
int RunRead(const GlobalOptions& options, std::span<const std::string_view> args);
int RunApply(const GlobalOptions& options, std::span<const std::string_view> args);
int RunDiscover(const GlobalOptions& options, std::span<const std::string_view> args);
int RunInventory(const GlobalOptions& options, std::span<const std::string_view> args);
int RunPlan(const GlobalOptions& options, std::span<const std::string_view> args);

// A search's length in whole seconds, 1 to a day; false for any other text.
[[nodiscard]] bool ParseSeconds(std::string_view text, int& seconds);

// One search as discover runs it, printing its lines when asked, and warning on stderr of
// every address that more than one MAC answered. Empty (after saying why) when the request
// could not be sent.
[[nodiscard]] std::optional<std::vector<TCEVELDevice>> SearchUnits(int seconds, bool print);

} // namespace vel::velctl
