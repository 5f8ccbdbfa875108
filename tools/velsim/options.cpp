/*
 * Turns the command line into an Options value, a help or version request, or an error text.
 * ParseOptions walks the arguments from left to right and hands each option that takes a value to
 * ApplyValueOption, which checks and stores it; the first error ends the walk. Rules that span
 * several options, and the defaults for addresses, ports and type code, are settled after the
 * walk, so they do not depend on the order of the options. No file or socket is opened here:
 * whether a named file can be read shows only when the simulator runs.
 */
#include "velsim/options.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

namespace vel::velsim {
namespace {

// Limits, defaults and option names are written out here by hand and again in the checks below, so
// a change to one needs the other: the port 65480 and the 60000 ms, for instance, are also
// constants after this text.
constexpr std::string_view kUsage =
    R"(Usage: velsim --password-file FILE [OPTION ...]

Behaves as one or more ВЕЛ-500 units, so that the configurator can be used and tested
without hardware: the unit's web service (GET "uiadvanced.html" and "status", form post to
"setup.cgi", Basic authentication with an empty user name) and, when asked, its answers to
discovery requests on UDP port 30718. Every address is one unit with its own settings;
all ports of an address serve the same unit.

Units:
  --kind terminal|central|unknown
                        the unit kind (default terminal); the status page carries its
                        signature ("ID 6" terminal, "ID 43" central, none for unknown)
  --address A           be a unit on the IPv4 address A (repeatable; default 127.0.0.1)
  --all-addresses       be a unit on every non-loopback IPv4 address of this network
                        namespace (instead of --address); refused unless the namespace
                        has no interfaces but lo and lab0
  --http-port P         serve HTTP on port P of every address (repeatable; default 65480)
  --password-file FILE  the device password is the first line of FILE, without its line
                        end (required; the password is never taken as an argument)

Settings (every unit starts with the same):
  --settings-file FILE  "NAME=VALUE" lines applied over the kind's defaults
  --set NAME=VALUE      one setting, applied after the file (repeatable)
  --post-log FILE       append the body of every authenticated setup.cgi post, byte for
                        byte, and a line feed to FILE

Discovery (refused unless this network namespace has no interfaces but lo and lab0):
  --discovery bcast|ucast|off
                        listen on UDP 0.0.0.0:30718 and answer each request once per unit,
                        from ADDRESS:30718, by broadcast to 255.255.255.255:30718 or by
                        unicast to the requester's address, port 30718 (default off)
  --discovery-delay-ms N
                        wait N ms (0 to 60000) before answering (default 0)
  --mac MAC             MAC address, like 00:1A:2B:00:00:01 (the default); unit K of
                        several answers with MAC + K - 1
  --type-code N         type code 0 to 255 (default 6 terminal, 4 central, 241 unknown)
  --version HEX         firmware version, one to four hex digits (default 016A, listed as
                        01.6A)
  --name NAME           unit name (default VEL500); unit K of several answers NAMEK

Faults (per unit, so that one velsim can be a site where some units misbehave):
  --fault ADDRESS=KIND  the unit on ADDRESS (one of the units served) misbehaves on HTTP
                        (repeatable, one KIND per address); discovery answers stay:
                        refuse     nothing listens on its address: connections are refused
                        always401  every request is answered 401, the right password too
                        silent     connections are taken but nothing is ever answered
                        post500    pages are served; a post is logged, answered 500 and
                                   not taken
                        slow       every answer comes 1 s late (below the 2 s read
                                   time-out of the configurator)

Run:
  --timeout SECONDS     end after SECONDS (a decimal number above 0); SIGINT and SIGTERM
                        end it too
  --help                this text
  --version             without a value after it: prints velsim's version

Prints "velsim: ready" on stdout once every socket is bound. Exit 0 after the time-out or a
signal; 1 when a file cannot be read, a socket cannot be bound, discovery or
--all-addresses is refused, or a --fault names no unit of --all-addresses; 64 for a bad
command line.
)";

constexpr int kDefaultHttpPort = 65480;
constexpr int kMaxDelayMs = 60000;
// 1e7 seconds are 1e16 nanoseconds, far below the 9.2e18 that a signed 64-bit count holds, so the
// deadline computed in WaitForEnd does not overflow.
constexpr double kMaxTimeoutSeconds = 1e7;

// Accepts the text only if all of it is the number: "80x" stops at the "x" and is refused, as are
// empty text, a leading space or "+", and a number too large for Int. A signed Int does take "-5",
// so callers check the lower limit themselves. On false the value may already have been changed,
// as "80x" stores 80.
template <typename Int> bool ParseInt(std::string_view text, Int& value, int base = 10)
{
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, base);
    return !text.empty() && ec == std::errc() && ptr == end;
}

// Takes only the full form with four decimal parts; a short form like "127.1" is refused.
bool IsIPv4(const std::string& text)
{
    in_addr parsed{};
    return inet_pton(AF_INET, text.c_str(), &parsed) == 1;
}

bool ParseMac(std::string_view text, MacAddress& mac)
{
    // Six bytes of two digits and five separators make 17 characters. This check also keeps every
    // index below inside the text.
    if (text.size() != 17)
        return false;
    // Byte i starts at i * 3, with its separator just before it: in "00:1A:2B:00:00:01" byte 2 is
    // "2B" at 6 and 7, after the ":" at 5. Each separator is checked by itself, so ":" and "-" may
    // be mixed. A failure midway leaves the earlier bytes changed.
    for (std::size_t i = 0; i < mac.size(); ++i) {
        if (i > 0 && text[i * 3 - 1] != ':' && text[i * 3 - 1] != '-')
            return false;
        if (!ParseInt(text.substr(i * 3, 2), mac[i], 16))
            return false;
    }
    return true;
}

bool ParseSeconds(std::string_view text, double& seconds)
{
    const char* end = text.data() + text.size();
    // The fixed format takes "2.5" but stops at the "e" of "1e3", which is then refused for its
    // unread rest. from_chars also reads "inf" and "nan"; the range check below turns both away.
    const auto [ptr, ec] = std::from_chars(text.data(), end, seconds, std::chars_format::fixed);
    return !text.empty() && ec == std::errc() && ptr == end && seconds > 0 &&
           seconds <= kMaxTimeoutSeconds;
}

// Used only when --type-code is not given. The switch has no default label, so a compiler can warn
// when a new kind is left out; the 0 after it is for a value outside the enumeration.
int DefaultTypeCode(UnitKind kind)
{
    switch (kind) {
    case UnitKind::Terminal:
        return 6;
    case UnitKind::Central:
        return 4;
    case UnitKind::Unknown:
        return 241;
    }
    return 0;
}

std::string ParseFault(std::string_view value, std::map<std::string, Fault>& faults)
{
    static constexpr std::array<std::pair<std::string_view, Fault>, 5> kKinds = {{
        {"refuse", Fault::Refuse},
        {"always401", Fault::Always401},
        {"silent", Fault::Silent},
        {"post500", Fault::Post500},
        {"slow", Fault::Slow},
    }};
    const auto eq = value.find('=');
    // Without "=" this takes the whole value, and the npos check in the next condition refuses it.
    const std::string address(value.substr(0, eq));
    if (eq == std::string_view::npos || !IsIPv4(address))
        return "--fault takes ADDRESS=KIND, ADDRESS a dotted IPv4 address";
    const auto kind =
        std::ranges::find(kKinds, value.substr(eq + 1), &std::pair<std::string_view, Fault>::first);
    if (kind == kKinds.end())
        return "--fault KIND is refuse, always401, silent, post500 or slow";
    // emplace leaves an existing entry alone and reports it through second, so a repeated address
    // is an error and not a silent replacement.
    if (!faults.emplace(address, kind->second).second)
        return "--fault " + address + " is given twice";
    return {};
}

// Parses one option that takes a value; gives an error text or the empty text.
std::string ApplyValueOption(std::string_view option, std::string_view value, Options& options,
                             std::optional<int>& typeCode)
{
    const std::string text(value);
    if (option == "--kind") {
        if (value == "terminal")
            options.kind = UnitKind::Terminal;
        else if (value == "central")
            options.kind = UnitKind::Central;
        else if (value == "unknown")
            options.kind = UnitKind::Unknown;
        else
            return "--kind takes terminal, central or unknown";
    } else if (option == "--address") {
        if (!IsIPv4(text))
            return "--address " + text + " is not a dotted IPv4 address";
        // Each address becomes a unit with its own sockets, and a second bind to the same address
        // and port would fail later with a less clear message.
        if (std::ranges::find(options.addresses, text) != options.addresses.end())
            return "--address " + text + " is given twice";
        options.addresses.push_back(text);
    } else if (option == "--http-port") {
        int port = 0;
        if (!ParseInt(value, port) || port < 1 || port > 65535)
            return "--http-port takes a port from 1 to 65535";
        if (std::ranges::find(options.httpPorts, port) != options.httpPorts.end())
            return "--http-port " + text + " is given twice";
        options.httpPorts.push_back(port);
    } else if (option == "--password-file") {
        options.passwordFile = text;
    } else if (option == "--set") {
        // The name must not be empty but the value may be: "NAME=" passes. Only the first "=" is
        // looked for, so the value can contain more of them.
        const auto eq = value.find('=');
        if (eq == std::string_view::npos || eq == 0)
            return "--set takes NAME=VALUE";
        options.sets.push_back(text);
    } else if (option == "--settings-file") {
        options.settingsFile = text;
    } else if (option == "--post-log") {
        options.postLog = text;
    } else if (option == "--discovery") {
        if (value == "bcast")
            options.discovery = DiscoveryMode::Broadcast;
        else if (value == "ucast")
            options.discovery = DiscoveryMode::Unicast;
        else if (value == "off")
            options.discovery = DiscoveryMode::Off;
        else
            return "--discovery takes bcast, ucast or off";
    } else if (option == "--discovery-delay-ms") {
        // Writes straight into options, even a number that is then refused. That does no harm,
        // since ParseOptions drops the whole Options value on an error.
        if (!ParseInt(value, options.discoveryDelayMs) || options.discoveryDelayMs < 0 ||
            options.discoveryDelayMs > kMaxDelayMs)
            return "--discovery-delay-ms takes 0 to 60000";
    } else if (option == "--mac") {
        if (!ParseMac(value, options.mac))
            return "--mac takes six hex bytes like 00:1A:2B:00:00:01";
    } else if (option == "--type-code") {
        int code = 0;
        if (!ParseInt(value, code) || code < 0 || code > 255)
            return "--type-code takes 0 to 255";
        // Kept apart from options, because the default depends on --kind, which may still follow.
        typeCode = code;
    } else if (option == "--version") {
        // "16A" and "016A" both give 0x16A, which is 362. The length limit caps the value at FFFF;
        // ParseInt refuses the empty text.
        if (value.size() > 4 || !ParseInt(value, options.version, 16))
            return "--version takes one to four hex digits";
    } else if (option == "--name") {
        options.name = text;
    } else if (option == "--fault") {
        return ParseFault(value, options.faults);
    } else if (option == "--timeout") {
        double seconds = 0;
        if (!ParseSeconds(value, seconds))
            return "--timeout takes a number of seconds above 0 and up to 10000000";
        options.timeoutSeconds = seconds;
    } else {
        return "unknown option " + std::string(option);
    }
    return {};
}

} // namespace

// Exactly one outcome is set in the result: help, version, a non-empty error, or options.
ParseResult ParseOptions(std::span<const std::string_view> args)
{
    ParseResult result;
    Options options;
    std::optional<int> typeCode;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view option = args[i];
        // Ends the walk at once, so --help works without the required --password-file; an error in
        // an earlier argument is still reported instead.
        if (option == "--help") {
            result.help = true;
            return result;
        }
        // The unit's --version HEX never starts with "--".
        if (option == "--version" && (i + 1 == args.size() || args[i + 1].starts_with("--"))) {
            result.version = true;
            return result;
        }
        if (option == "--all-addresses") {
            options.allAddresses = true;
            continue;
        }
        if (!option.starts_with("--")) {
            result.error = "unexpected argument " + std::string(option);
            return result;
        }
        if (i + 1 == args.size()) {
            result.error = std::string(option) + " needs a value";
            return result;
        }
        // Takes the next argument as the value whatever it looks like: "--name --help" sets the
        // name "--help". The check above ensures that there is one.
        result.error = ApplyValueOption(option, args[++i], options, typeCode);
        if (!result.error.empty())
            return result;
    }
    if (options.passwordFile.empty()) {
        result.error = "--password-file FILE is required";
        return result;
    }
    if (options.allAddresses && !options.addresses.empty()) {
        result.error = "--all-addresses and --address exclude each other";
        return result;
    }
    // Added only after the walk, so that the default neither joins addresses given by the user nor
    // counts as an --address next to --all-addresses.
    if (!options.allAddresses && options.addresses.empty())
        options.addresses.emplace_back("127.0.0.1");
    // With --all-addresses the units are not known yet; Run makes the same check once it has
    // listed them.
    if (!options.allAddresses) {
        for (const auto& entry : options.faults) {
            const std::string& address = entry.first;
            if (std::ranges::find(options.addresses, address) == options.addresses.end()) {
                result.error = "--fault " + address + " names no unit (give it with --address)";
                return result;
            }
        }
    }
    if (options.httpPorts.empty())
        options.httpPorts.push_back(kDefaultHttpPort);
    // An explicit code wins wherever it stands: "--type-code 9 --kind central" gives 9, and
    // "--kind central" alone gives 4.
    options.typeCode = typeCode.value_or(DefaultTypeCode(options.kind));
    // Filled in only here, after all checks, so a caller can take empty options as a failure.
    result.options = std::move(options);
    return result;
}

std::string_view Usage()
{
    return kUsage;
}

// These are the same words that --kind accepts; a value outside the enumeration gives an empty
// view.
std::string_view KindName(UnitKind kind)
{
    switch (kind) {
    case UnitKind::Terminal:
        return "terminal";
    case UnitKind::Central:
        return "central";
    case UnitKind::Unknown:
        return "unknown";
    }
    return {};
}

} // namespace vel::velsim
