#pragma once

#include <string>
#include <vector>

namespace vel::discovery {

// "0.0.0.0" first, then the IPv4 address of every interface that is up.
[[nodiscard]] std::vector<std::string> GetLocalIPAddresses();

#ifdef _WIN32
// A network adapter that is up (loopback left out), as Windows lists it.
struct UpAdapter {
    std::string adapterName;            // "{GUID}", the adapter's name in the system
    std::wstring friendlyName;          // the name the operator sees
    std::vector<std::string> addresses; // its IPv4 addresses, as 192.168.1.10
};

// Every adapter that is up; empty when the system cannot list them.
[[nodiscard]] std::vector<UpAdapter> UpAdapters();
#endif

} // namespace vel::discovery
