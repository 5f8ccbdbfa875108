#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vel::core {

// One discovered unit, as the discovery window lists it.
struct TCEVELDevice {
    std::string MACAddress; // 00:11:22:AB:CD:0E
    std::string IPAddress;  // 192.168.0.20
    std::string TypeName;   // from the identification table, empty when unknown
    std::string Version;    // 01.6A (high byte first)
    std::string DeviceName; // bytes as received

    friend bool operator==(const TCEVELDevice&, const TCEVELDevice&) = default;
};

inline constexpr std::uint16_t kDiscoveryPort = 30718;
inline constexpr std::array<std::uint8_t, 5> DiscoveryRequest = {0x81, 0x88, 0x53, 0x81, 0x01};
inline constexpr std::size_t kReceiveSize = 1024;
inline constexpr std::size_t kMinimumDatagram = 5;

// The fields of an answer before they are named.
struct DiscoveryAnswer {
    std::array<std::uint8_t, 6> mac{};
    std::array<std::uint8_t, 4> ip{};
    std::uint8_t typeCode = 0;
    std::uint16_t version = 0; // high byte printed first
    std::string name;
};

// True for a request (ours or another station's): the bytes before the first zero byte
// are exactly the request.
[[nodiscard]] bool IsDiscoveryRequest(std::span<const std::uint8_t> datagram);

// Parses a received datagram (at most kReceiveSize bytes are looked at). Gives nullopt for
// a datagram shorter than kMinimumDatagram, for a request, and for an answer whose fields
// would be read beyond the work buffer.
[[nodiscard]] std::optional<TCEVELDevice>
ParseDiscoveryAnswer(std::span<const std::uint8_t> datagram);

// The answer datagram a unit sends, laid out as ParseDiscoveryAnswer reads it.
[[nodiscard]] std::string EncodeDiscoveryAnswer(const DiscoveryAnswer& answer);

} // namespace vel::core
