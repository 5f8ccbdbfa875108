#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "core/discovery_answer.h"
#include "core/settings_list.h"
#include "velctl/commands.h"

// The steps that more than one command takes, each telling its failures on stderr.
namespace vel::velctl {

// The option of apply and plan that writes onto an address in use all the same.
inline constexpr std::string_view kAllowAddressInUse = "--allow-address-in-use";

// Says that the probe of new addresses could send no ICMP echo and asked by TCP alone.
void PrintEchoUnavailable();

// Reads the device password as the options say; on failure prints why and gives false.
bool LoadPassword(const GlobalOptions& options, std::string& password);

// The read-out as the window's connect does it: the address checked first (nothing is sent
// for a bad one), the password loaded, the unit read, each failure told on stderr. Gives 0
// with settings and password filled, or the exit code of the failure.
int ReadUnit(const GlobalOptions& options, std::string_view address, core::SettingsList& settings,
             std::string& password);

// A search's length in whole seconds, 1 to a day; empty for any other text.
[[nodiscard]] std::optional<int> ParseSeconds(std::string_view text);

// One search as discover runs it, printing its lines when asked, warning on stderr of every
// address that more than one MAC answered, and telling the likely cause when none answered.
// Empty (after saying why) when the request could not be sent.
[[nodiscard]] std::optional<std::vector<core::TCEVELDevice>> SearchUnits(int seconds, bool print,
                                                                         std::stop_token stop = {});

} // namespace vel::velctl
