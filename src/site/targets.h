#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The units a site command works on: addresses named on their own, swept ranges and
// networks, and the units that answer a search.
namespace vel::site {

// A sweep larger than this is refused: it would take hours and is most likely a typing error.
inline constexpr std::uint64_t kMaxSweepAddresses = 65536;

struct Targets {
    std::vector<std::uint32_t> named; // each address given on its own
    std::vector<std::uint32_t> swept; // every address of the ranges and networks
    bool search = false;              // the word "discover" was given
};

// Adds one target: an address ("10.0.0.5"), an inclusive range ("10.0.0.5-10.0.0.40"), a
// network ("10.0.1.0/24": its host addresses) or "discover". Every address is checked by
// the read-out's address rule. Gives why when the target is refused.
[[nodiscard]] std::optional<std::string> AddTarget(std::string_view text, Targets& targets);

// A checked address as a number, first octet most significant.
[[nodiscard]] std::optional<std::uint32_t> AddressNumber(std::string_view text);
// Dotted decimal without leading zeros.
[[nodiscard]] std::string AddressText(std::uint32_t address);

} // namespace vel::site
