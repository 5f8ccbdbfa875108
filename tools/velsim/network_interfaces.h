#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vel::velsim {

// Every interface of this network namespace, up or down; nullopt when they cannot be listed.
[[nodiscard]] std::optional<std::vector<std::string>> InterfaceNames();

// Every IPv4 address of this network namespace outside 127.0.0.0/8, as the system lists them.
[[nodiscard]] std::vector<std::string> NonLoopbackIPv4Addresses();

// Why discovery answers must not go out from a namespace with these interfaces; empty when
// they may. Only lo and the private lab's lab0 are allowed, so that nothing but the lab can
// hear a broadcast.
[[nodiscard]] std::string DiscoveryRefusal(const std::optional<std::vector<std::string>>& names);

} // namespace vel::velsim
