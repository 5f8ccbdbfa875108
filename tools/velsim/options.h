#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vel::velsim {

enum class UnitKind { Terminal, Central, Unknown };
enum class DiscoveryMode { Off, Broadcast, Unicast };
// How one unit of a site misbehaves on HTTP.
enum class Fault { Refuse, Always401, Silent, Post500, Slow };

using MacAddress = std::array<std::uint8_t, 6>;

struct Options {
    UnitKind kind = UnitKind::Terminal;
    std::vector<std::string> addresses; // dotted IPv4, each once
    bool allAddresses = false;
    std::vector<int> httpPorts;
    std::string passwordFile;
    std::vector<std::string> sets; // "NAME=VALUE", applied in order
    std::string settingsFile;
    std::string postLog;
    DiscoveryMode discovery = DiscoveryMode::Off;
    int discoveryDelayMs = 0;
    MacAddress mac = {0x00, 0x1A, 0x2B, 0x00, 0x00, 0x01};
    int typeCode = 6;
    std::uint16_t version = 0x016A;
    std::string name = "VEL500";
    std::optional<double> timeoutSeconds;
    std::map<std::string, Fault> faults; // by unit address
};

struct ParseResult {
    std::optional<Options> options; // empty after --help, --version or an error
    bool help = false;
    bool version = false; // --version without a value: velsim's own version
    std::string error;
};

// Reads the command line (without the program name). Defaults that depend on the unit
// kind (type code) and on other options (address, port) are filled in here.
[[nodiscard]] ParseResult ParseOptions(std::span<const std::string_view> args);

[[nodiscard]] std::string_view Usage();

[[nodiscard]] std::string_view KindName(UnitKind kind);

} // namespace vel::velsim
