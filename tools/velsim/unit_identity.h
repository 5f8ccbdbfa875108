#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "velsim/options.h"

namespace vel::velsim {

// What a unit tells about itself in a discovery answer and on its status page.
struct UnitIdentity {
    std::string address; // dotted IPv4
    MacAddress mac{};
    std::uint8_t typeCode = 0;
    std::uint16_t version = 0;
    std::string name;
};

// One identity per address. A lone unit takes the MAC and name as given; unit K of several
// (counted from 1) takes MAC + K - 1 and the name followed by K, so every answer differs.
[[nodiscard]] std::vector<UnitIdentity> MakeIdentities(const Options& options,
                                                       const std::vector<std::string>& addresses);

// 00:1A:2B:00:00:01
[[nodiscard]] std::string FormatMac(const MacAddress& mac);
// 01.6A: the high byte first, as the configurator lists it.
[[nodiscard]] std::string FormatVersion(std::uint16_t version);

} // namespace vel::velsim
