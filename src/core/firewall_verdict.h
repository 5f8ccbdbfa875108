#pragma once

#include <span>
#include <string>
#include <string_view>

// Whether a host firewall lets a program receive the units' answers (UDP to the discovery
// port), decided as Windows Firewall decides for one profile (domain, private or public): a
// block rule wins over an allow rule, an allow rule over the profile's default.
namespace vel::core {

// A profile's settings that come before its rules.
struct FirewallProfile {
    bool enabled = true;
    bool blockAllInbound = false; // "block all incoming connections", allowed programs too
    bool defaultInboundAllowed = false;
};

struct FirewallRule {
    bool enabled = false;
    bool inbound = false;
    bool allow = false;          // false: a block rule
    bool forThisProgram = false; // names this program or none (then every program)
    int protocol = 0;            // the IP protocol number; 256 any
    std::string localPorts;      // empty or "*" for any, else a list such as "30718,5000-5010"
    long profiles = 0;           // the bits of the profiles it applies to
};

inline constexpr int kProtocolUdp = 17;
inline constexpr int kProtocolAny = 256;

// Whether a list of ports as firewall rules hold it ("*", "80", "80,443", "5000-5010")
// includes port; keywords such as "RPC" include none.
[[nodiscard]] bool PortListIncludes(std::string_view list, int port);

// Whether a UDP datagram to port reaches this program in the profile with bit profileBit.
[[nodiscard]] bool InboundUdpAllowed(const FirewallProfile& profile, long profileBit,
                                     std::span<const FirewallRule> rules, int port);

} // namespace vel::core
