#pragma once

#include <array>
#include <string_view>

// The unit's own names for its pages and parameters. They are spelled out here rather than
// taken from the configurator's parameter catalogue: the simulator stands for the unit, so a
// wrong name in the catalogue shows up as a failing test instead of passing unseen.
namespace vel::velsim::params {

inline constexpr std::string_view kConfigPage = "uiadvanced.html";
inline constexpr std::string_view kStatusPage = "status";
inline constexpr std::string_view kSetupPage = "setup.cgi";

using Octets = std::array<std::string_view, 4>;
inline constexpr Octets kOwnAddress = {"B0", "B1", "B2", "B3"};
inline constexpr Octets kMask = {"N8B0", "N8B1", "N8B2", "N8B3"};
inline constexpr Octets kGateway = {"B4", "B5", "B6", "B7"};
inline constexpr Octets kDns = {"B64", "B65", "B66", "B67"};

inline constexpr std::string_view kSonicIp = "B277b7";
inline constexpr std::string_view kFirstStream = "S700";
inline constexpr std::string_view kStream = "S800";
inline constexpr std::string_view kThirdStream = "S900";
inline constexpr std::string_view kVolume = "B244";
inline constexpr std::string_view kDhcpName = "S98";
inline constexpr std::string_view kDeviceName = "S444";
inline constexpr std::string_view kSnmpLocation = "S462";
inline constexpr std::string_view kEncoder = "B486";
inline constexpr std::string_view kBitrate = "B505";

// Every parameter the configuration page shows, in page order.
inline constexpr auto kShown = std::to_array<std::string_view>({
    "B0",    "B1",   "B2",   "B3",    "N8B0", "N8B1",   "N8B2", "N8B3", "B4",    "B5",   "B6",
    "B7",    "B64",  "B65",  "B66",   "B67",  "B277b7", "S700", "S800", "S900",  "B244", "S98",
    "S444",  "S462", "B486", "B505",  "B527", "S944",   "W511", "B528", "S1042", "W513", "B529",
    "S1140", "W515", "B530", "S1238", "W517", "B531",   "B469", "B470", "B471",  "B472", "W519",
    "B532",  "B473", "B474", "B475",  "B476", "W521",   "B533", "B477", "B478",  "B479", "B480",
    "W523",  "B534", "B481", "B482",  "B483", "B484",   "W525",
});

} // namespace vel::velsim::params
