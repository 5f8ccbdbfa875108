#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vel::velsim {

// Every interface of this network namespace, up or down; nullopt when they cannot be listed.
[[nodiscard]] std::optional<std::vector<std::string>> InterfaceNames();

// Why a namespace with these interfaces is not a private lab; empty when it is. Only lo and
// the lab's lab0 are allowed, so that nothing but the lab can hear a broadcast or reach an
// address taken by --all-addresses.
[[nodiscard]] std::string NotALabReason(const std::optional<std::vector<std::string>>& names);

} // namespace vel::velsim
