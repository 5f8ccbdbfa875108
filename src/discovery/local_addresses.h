#pragma once

#include <string>
#include <vector>

namespace vel::discovery {

// "0.0.0.0" first, then the IPv4 address of every interface that is up.
[[nodiscard]] std::vector<std::string> GetLocalIPAddresses();

} // namespace vel::discovery
