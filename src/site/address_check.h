#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/settings_list.h"
#include "site/address_probe.h"

// The one check every writer runs before a unit is given a new address: the address must not
// be another unit's, neither one the caller knows nor one that answers on the network.
namespace vel::site {

// The unit's own address as a settings list holds it in its four octet lines.
[[nodiscard]] std::uint32_t UnitAddress(const core::SettingsList& list);

// A unit that a write gives a new address.
// The unit holds neither its own address (as its settings give it) nor the one it was reached at
// against itself.
struct AddressMove {
    std::uint32_t own = 0;
    std::uint32_t reachedAt = 0;
    std::uint32_t to = 0; // 0, automatic addressing, is no address of its own
};

// What holds an address: a unit the caller knows (named in the caller's words), or whatever
// answered the probe.
struct AddressHolder {
    std::uint32_t address = 0; // the address held
    std::optional<std::string> knownUnit;
    ProbeAnswer answer;
};

struct AddressCheck {
    std::vector<std::optional<AddressHolder>> holders; // one for each move; empty when free
    bool echoUnavailable = false;                      // the probe asked by TCP only
    [[nodiscard]] bool AllFree() const;
};

// What holds an address, as the plan's refusals and velctl word it:
// "10.0.0.7 is in use (answers on port 80)".
[[nodiscard]] std::string AddressInUseReason(const AddressHolder& holder);

// Checks where every move goes: first against the units the caller knows (by address, in
// its own words), then, for the rest, one probe of all of them together.
[[nodiscard]] AddressCheck
CheckAddressesFree(const std::vector<AddressMove>& moves,
                   const std::map<std::uint32_t, std::string>& knownUnits, AddressProbe& probe);

} // namespace vel::site
