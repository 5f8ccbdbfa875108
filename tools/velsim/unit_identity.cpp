/*
 * Derives one identity per address from a single set of options, where the position in the address
 * list decides the MAC offset and the name suffix, and formats MAC and version as text.
 */
#include "velsim/unit_identity.h"

#include <cstdio>

namespace vel::velsim {
namespace {

MacAddress AddToMac(MacAddress mac, std::uint64_t offset)
{
    // Treats the six bytes as one number, high byte first, so a carry crosses bytes:
    // 00:1A:2B:00:00:FF plus 1 gives 00:1A:2B:00:01:00. Anything beyond 48 bits is dropped.
    std::uint64_t value = 0;
    for (const auto byte : mac)
        value = (value << 8) | byte;
    value += offset;
    for (std::size_t i = mac.size(); i-- > 0;) {
        mac[i] = static_cast<std::uint8_t>(value & 0xFF);
        value >>= 8;
    }
    return mac;
}

} // namespace

std::vector<UnitIdentity> MakeIdentities(const Options& options,
                                         const std::vector<std::string>& addresses)
{
    std::vector<UnitIdentity> identities;
    identities.reserve(addresses.size());
    const bool several = addresses.size() > 1;
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        UnitIdentity identity;
        identity.address = addresses[i];
        identity.mac = AddToMac(options.mac, i);
        identity.typeCode = static_cast<std::uint8_t>(options.typeCode);
        identity.version = options.version;
        identity.name = several ? options.name + std::to_string(i + 1) : options.name;
        identities.push_back(std::move(identity));
    }
    return identities;
}

std::string FormatMac(const MacAddress& mac)
{
    // Seventeen characters and the terminating zero.
    char text[18];
    std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2],
                  mac[3], mac[4], mac[5]);
    return text;
}

std::string FormatVersion(std::uint16_t version)
{
    // Five characters and the terminating zero.
    char text[6];
    std::snprintf(text, sizeof text, "%02X.%02X", version >> 8, version & 0xFF);
    return text;
}

} // namespace vel::velsim
