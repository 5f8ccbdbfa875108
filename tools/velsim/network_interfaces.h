#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vel::velsim {

// Every interface of this network namespace, up or down; nullopt when they cannot be listed.
[[nodiscard]] std::optional<std::vector<std::string>> InterfaceNames();

// Every IPv4 address of this network namespace outside 127.0.0.0/8, as the system lists them.
[[nodiscard]] std::vector<std::string> NonLoopbackIPv4Addresses();

// Why a namespace with these interfaces is not a private lab; empty when it is. Only lo and
// the lab's lab0 are allowed, so that nothing but the lab can hear a broadcast or reach an
// address taken by --all-addresses.
[[nodiscard]] std::string NotALabReason(const std::optional<std::vector<std::string>>& names);

} // namespace vel::velsim
