#include "network_interfaces.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace vel::velsim {

std::optional<std::vector<std::string>> InterfaceNames()
{
    struct if_nameindex* list = if_nameindex();
    if (list == nullptr)
        return std::nullopt;
    std::vector<std::string> names;
    for (const struct if_nameindex* entry = list; entry->if_index != 0; ++entry)
        names.emplace_back(entry->if_name);
    if_freenameindex(list);
    return names;
}

std::vector<std::string> NonLoopbackIPv4Addresses()
{
    std::vector<std::string> addresses;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return addresses;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        const in_addr address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr;
        if ((ntohl(address.s_addr) >> 24) == 127)
            continue;
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &address, text, sizeof text);
        addresses.emplace_back(text);
    }
    freeifaddrs(list);
    return addresses;
}

std::string NotALabReason(const std::optional<std::vector<std::string>>& names)
{
    if (!names)
        return "the network interfaces cannot be listed";
    for (const auto& name : *names) {
        if (name != "lo" && name != "lab0")
            return "interface " + name +
                   " in this network namespace; run it in a lab namespace (scripts/netns-lab)";
    }
    return {};
}

} // namespace vel::velsim
