#pragma once

#include <array>
#include <string_view>

// The unit parameters the tool reads and writes: names, groups, read order and the
// fixed values. Every other module takes the names from here.
namespace vel::core::catalogue {

// Pages and ports of the unit's web service.
inline constexpr std::string_view kConfigPage = "uiadvanced.html";
inline constexpr std::string_view kStatusPage = "status";
inline constexpr std::string_view kSetupPage = "setup.cgi";
inline constexpr int kServicePort = 65480;
inline constexpr int kFallbackPort = 80;

// The tool's own entry: the unit kind marker, always the first line of a read list.
inline constexpr std::string_view kVelType = "VELTYPE";

using AddressGroup = std::array<std::string_view, 4>;
inline constexpr AddressGroup kOwnAddress = {"B0", "B1", "B2", "B3"};
inline constexpr AddressGroup kMask = {"N8B0", "N8B1", "N8B2", "N8B3"};
inline constexpr AddressGroup kGateway = {"B4", "B5", "B6", "B7"};
inline constexpr AddressGroup kDns = {"B64", "B65", "B66", "B67"};

// Terminal unit.
inline constexpr std::string_view kSonicIp = "B277b7"; // one bit; "0" speaks the address
inline constexpr std::string_view kFirstStream = "S700";
inline constexpr std::string_view kStream = "S800";
inline constexpr std::string_view kThirdStream = "S900";
inline constexpr std::string_view kVolume = "B244";
inline constexpr std::string_view kDhcpName = "S98";
inline constexpr std::string_view kDhcpNameCopy = "S444";
inline constexpr std::string_view kSnmpLocation = "S462";

// Central unit.
inline constexpr std::string_view kCentralFlag = "B486";
inline constexpr std::string_view kBitrate = "B505";

// Broadcast slots of the central unit: mode (selection), address, port.
struct BroadcastSlot {
    std::string_view mode;
    std::string_view address; // a dotted address text (slots 1 to 4)
    std::string_view port;
};
inline constexpr BroadcastSlot kSlot1 = {"B527", "S944", "W511"};
inline constexpr BroadcastSlot kSlot2 = {"B528", "S1042", "W513"};

// Slot modes as the tool uses them.
inline constexpr std::string_view kModeSends = "6";
inline constexpr std::string_view kModeSlot1Written = "7";
inline constexpr std::string_view kModeRequestOnly = "3";

// Written on every write, never read.
inline constexpr std::string_view kPageName = "L";
inline constexpr std::string_view kPageNameValue = "uiradvanced.html";
inline constexpr std::string_view kTerminalPassword = "a";
inline constexpr std::string_view kTerminalPasswordLast = "P1";
inline constexpr std::string_view kCentralMode = "B504";
inline constexpr std::string_view kCentralModeValue = "2";
inline constexpr std::string_view kServicePortParameter = "W283";
inline constexpr std::array<std::string_view, 4> kCentralPasswords = {"S122", "S130", "S138",
                                                                      "S146"};

// Fixed values written by the tool.
inline constexpr std::string_view kFirstStreamValue = "rtp://0.0.0.0:5555";
inline constexpr std::string_view kSlot1AddressValue = "0.0.0.0";
// The UDP port the units stream audio on.
inline constexpr std::string_view kStreamPort = "4444";
inline constexpr std::string_view kCentralFlagValue = "1";

// How the read-out takes a value from the unit's pages.
enum class ReadBy { StatusPage, Input, Select };

struct ReadEntry {
    std::string_view name;
    ReadBy by;
};

// The read-out's lines, in list order.
inline constexpr std::array<ReadEntry, 63> kReadOrder = {{
    {"VELTYPE", ReadBy::StatusPage}, {"B277b7", ReadBy::Input}, {"B0", ReadBy::Input},
    {"B1", ReadBy::Input},           {"B2", ReadBy::Input},     {"B3", ReadBy::Input},
    {"N8B0", ReadBy::Input},         {"N8B1", ReadBy::Input},   {"N8B2", ReadBy::Input},
    {"N8B3", ReadBy::Input},         {"B4", ReadBy::Input},     {"B5", ReadBy::Input},
    {"B6", ReadBy::Input},           {"B7", ReadBy::Input},     {"S700", ReadBy::Input},
    {"S800", ReadBy::Input},         {"S900", ReadBy::Input},   {"B244", ReadBy::Input},
    {"B486", ReadBy::Select},        {"B505", ReadBy::Select},  {"B527", ReadBy::Select},
    {"S944", ReadBy::Input},         {"W511", ReadBy::Input},   {"B528", ReadBy::Select},
    {"S1042", ReadBy::Input},        {"W513", ReadBy::Input},   {"B529", ReadBy::Select},
    {"S1140", ReadBy::Input},        {"W515", ReadBy::Input},   {"B530", ReadBy::Select},
    {"S1238", ReadBy::Input},        {"W517", ReadBy::Input},   {"B531", ReadBy::Select},
    {"B469", ReadBy::Input},         {"B470", ReadBy::Input},   {"B471", ReadBy::Input},
    {"B472", ReadBy::Input},         {"W519", ReadBy::Input},   {"B532", ReadBy::Select},
    {"B473", ReadBy::Input},         {"B474", ReadBy::Input},   {"B475", ReadBy::Input},
    {"B476", ReadBy::Input},         {"W521", ReadBy::Input},   {"B533", ReadBy::Select},
    {"B477", ReadBy::Input},         {"B478", ReadBy::Input},   {"B479", ReadBy::Input},
    {"B480", ReadBy::Input},         {"W523", ReadBy::Input},   {"B534", ReadBy::Select},
    {"B481", ReadBy::Input},         {"B482", ReadBy::Input},   {"B483", ReadBy::Input},
    {"B484", ReadBy::Input},         {"W525", ReadBy::Input},   {"B64", ReadBy::Input},
    {"B65", ReadBy::Input},          {"B66", ReadBy::Input},    {"B67", ReadBy::Input},
    {"S98", ReadBy::Input},          {"S444", ReadBy::Input},   {"S462", ReadBy::Input},
}};

// Bit rates of the central unit: the window's list entries and the B505 values.
struct BitrateEntry {
    std::string_view label;
    std::string_view value;
};
inline constexpr std::array<BitrateEntry, 7> kBitrates = {{
    {"64 кбит/с", "8"},
    {"96 кбит/с", "12"},
    {"128 кбит/с", "16"},
    {"160 кбит/с", "20"},
    {"192 кбит/с", "24"},
    {"256 кбит/с", "32"},
    {"320 кбит/с", "40"},
}};
// Selected when the unit's value is missing or not in the table.
inline constexpr int kDefaultBitrateIndex = 4;

// Entries of the window's lists, by index.
inline constexpr std::array<std::string_view, 4> kStreamTypes = {"Одноадресный", "Многоадресный",
                                                                 "Запрос", "HTTP"};
inline constexpr std::array<std::string_view, 3> kConnectionTypes = {
    "Запрос", "Одноадресный+Запрос", "Многоадресный+Запрос"};

} // namespace vel::core::catalogue
