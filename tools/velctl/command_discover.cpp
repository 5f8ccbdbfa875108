// velctl discover: one search as the discovery window's "Обновить" runs it.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <iostream>

#include "velctl/commands.h"
#include "core/byte_escaping.h"
#include "site/job_defaults.h"
#include "site/unit_search.h"

namespace vel::velctl {
namespace {

// A day is far beyond any search; the bound keeps the deadline arithmetic safe.
constexpr int kMaxSeconds = 86400;

void PrintUnit(const core::TCEVELDevice& device)
{
    // Anyone on the segment can answer: every field is escaped, so a tab, line end or
    // terminal sequence in a datagram cannot forge a row or reach the terminal.
    using core::EscapeControlBytes;
    std::cout << EscapeControlBytes(device.IPAddress) << '\t'
              << EscapeControlBytes(device.MACAddress) << '\t'
              << EscapeControlBytes(device.TypeName) << '\t' << EscapeControlBytes(device.Version)
              << '\t' << EscapeControlBytes(device.DeviceName) << '\n'
              << std::flush;
}

} // namespace

bool ParseSeconds(std::string_view text, int& seconds)
{
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || value < 1 || value > kMaxSeconds)
        return false;
    seconds = value;
    return true;
}

std::optional<std::vector<core::TCEVELDevice>> SearchUnits(int seconds, bool print,
                                                           std::stop_token stop)
{
    const site::SearchOutcome outcome =
        site::Search(std::chrono::seconds(seconds),
                     print ? PrintUnit : std::function<void(const core::TCEVELDevice&)>(), stop);
    // Without the port no answer can be heard: an empty list would be a lie.
    if (!outcome.listening) {
        std::cerr << "velctl: cannot listen for answers on UDP port " << core::kDiscoveryPort
                  << " (another program holds it); nothing was sent\n";
        return std::nullopt;
    }
    if (!outcome.sent) {
        std::cerr << "velctl: the discovery request could not be sent: socket error "
                  << outcome.errorNumber << ": " << outcome.description << "\n";
        return std::nullopt;
    }
    for (const site::SharedAddress& shared : site::SharedAddresses(outcome.units)) {
        std::cerr << "velctl: address " << shared.address << " is answered by ";
        for (std::size_t i = 0; i < shared.macs.size(); ++i)
            std::cerr << (i > 0 ? ", " : "") << shared.macs[i];
        std::cerr << "\n";
    }
    return outcome.units;
}

namespace {

int RunDiscover(const GlobalOptions& /*options*/, std::span<const std::string_view> args)
{
    int seconds = site::kSearchSeconds;
    ParseOutcome parsed = ParseOutcome::Ok;
    if (std::ranges::find(args, "--help") != args.end())
        parsed = ParseOutcome::Help;
    else if (!args.empty() &&
             (args.size() != 2 || args[0] != "--seconds" || !ParseSeconds(args[1], seconds)))
        parsed = ParseOutcome::Bad;
    if (const std::optional<int> exit = HelpOrUsageError(parsed, kDiscoverCommand))
        return *exit;
    return SearchUnits(seconds, true) ? kExitOk : kExitSomeFailed;
}

} // namespace

const Command kDiscoverCommand = {
    "discover",
    "lists the units that answer a search",
    R"(discover [--seconds N]
    Broadcasts the discovery request and lists every unit that answers within N seconds
    (default 2), one line each: IP, MAC, type, version and name, separated by tabs.
    Warns on stderr when one address is answered by more than one MAC:
      velctl: address A is answered by MAC1, MAC2
    Exit 0 (also when none answered); 1 when the request could not be sent or the
    discovery port could not be bound (the port named on stderr).)",
    RunDiscover,
};

} // namespace vel::velctl
