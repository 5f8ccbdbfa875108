// velctl discover: one search as the discovery window's "Обновить" runs it.
#include <algorithm>

#include "site/job_defaults.h"
#include "velctl/commands.h"
#include "velctl/shared_steps.h"

namespace vel::velctl {
namespace {

// The default applies when the command is given without arguments.
struct DiscoverRequest {
    int seconds = site::kSearchSeconds;
};

ParsedArguments<DiscoverRequest> ParseArguments(std::span<const std::string_view> args)
{
    if (std::ranges::find(args, "--help") != args.end())
        return ParsedArguments<DiscoverRequest>::Help();
    if (args.empty())
        return {};
    // The size is tested first, so both arguments exist when they are looked at. "--seconds 5"
    // gives 5; "--seconds" alone, a third argument or a number ParseSeconds turns down gives
    // nothing and ends as wrong usage.
    const std::optional<int> seconds =
        args.size() == 2 && args[0] == "--seconds" ? ParseSeconds(args[1]) : std::nullopt;
    if (!seconds)
        return ParsedArguments<DiscoverRequest>::Bad();
    return {.request = {.seconds = *seconds}};
}

int RunDiscover(const GlobalOptions& /*options*/, std::span<const std::string_view> args)
{
    const ParsedArguments<DiscoverRequest> parsed = ParseArguments(args);
    if (const std::optional<int> exit = HelpOrUsageError(parsed, kDiscoverCommand))
        return *exit;
    // The test asks whether the search gave a result at all, not how many units are in it: an
    // empty list still ends in kExitOk.
    return SearchUnits(parsed.request.seconds, true) ? kExitOk : kExitSomeFailed;
}

} // namespace

// The help quotes the default of 2 seconds as plain text, so it has to be kept in step with
// site::kSearchSeconds.
const Command kDiscoverCommand = {
    "discover",
    "lists the units that answer a search",
    R"(discover [--seconds N]
    Broadcasts the discovery request and lists every unit that answers within N seconds
    (default 2), one line each: IP, MAC, type, version and name, separated by tabs.
    Warns on stderr when one address is answered by more than one MAC:
      velctl: address A is answered by MAC1, MAC2
    When none answered, says on stderr why that may be: no network interface with an IPv4
    address, a Public network or a missing firewall rule (Windows), else what to check.
    Exit 0 (also when none answered); 1 when the request could not be sent or the
    discovery port could not be bound (the port named on stderr).)",
    RunDiscover,
};

} // namespace vel::velctl
