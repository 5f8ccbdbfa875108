#include <string>
#include <utility>
#include <vector>

#include "discovery/local_addresses.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
// After winsock2.h: the adapter address types sit behind its include guard.
#include <iphlpapi.h>
#else
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#endif

namespace vel::discovery {
namespace {

// Text of an IPv4 address held in a socket address structure.
std::string AddressText(const sockaddr* address)
{
    char text[INET_ADDRSTRLEN] = {};
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
    inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
    return text;
}

// The IPv4 addresses of the interfaces that are up, loopback left out: a request sent
// through loopback reaches no unit. Empty when the system cannot list its interfaces.
std::vector<std::string> InterfaceAddresses()
{
    std::vector<std::string> addresses;
#ifdef _WIN32
    for (UpAdapter& adapter : UpAdapters()) {
        for (std::string& address : adapter.addresses)
            addresses.push_back(std::move(address));
    }
#else
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return addresses;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        if ((entry->ifa_flags & IFF_UP) == 0 || (entry->ifa_flags & IFF_LOOPBACK) != 0)
            continue;
        addresses.push_back(AddressText(entry->ifa_addr));
    }
    freeifaddrs(list);
#endif
    return addresses;
}

} // namespace

std::vector<std::string> GetLocalIPAddresses()
{
    // The wildcard entry lets the system pick the way out; each address then sends once
    // through its own interface.
    std::vector<std::string> list{"0.0.0.0"};
    for (auto& address : InterfaceAddresses())
        list.push_back(std::move(address));
    return list;
}

#ifdef _WIN32
std::vector<UpAdapter> UpAdapters()
{
    std::vector<UpAdapter> adapters;
    ULONG size = 16 * 1024;
    std::vector<unsigned char> storage;
    ULONG result = ERROR_BUFFER_OVERFLOW;
    // The list may grow between the size query and the read; a few tries are enough.
    for (int attempt = 0; attempt < 3 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
        storage.resize(size);
        result = GetAdaptersAddresses(
            AF_INET, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER,
            nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(storage.data()), &size);
    }
    if (result != NO_ERROR)
        return adapters;
    for (auto* entry = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(storage.data()); entry != nullptr;
         entry = entry->Next) {
        if (entry->OperStatus != IfOperStatusUp || entry->IfType == IF_TYPE_SOFTWARE_LOOPBACK)
            continue;
        UpAdapter adapter;
        adapter.adapterName = entry->AdapterName != nullptr ? entry->AdapterName : "";
        adapter.friendlyName = entry->FriendlyName != nullptr ? entry->FriendlyName : L"";
        for (auto* unicast = entry->FirstUnicastAddress; unicast != nullptr;
             unicast = unicast->Next) {
            if (unicast->Address.lpSockaddr->sa_family == AF_INET)
                adapter.addresses.push_back(AddressText(unicast->Address.lpSockaddr));
        }
        adapters.push_back(std::move(adapter));
    }
    return adapters;
}
#endif

} // namespace vel::discovery
