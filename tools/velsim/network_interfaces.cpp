/*
 * Lists the network interfaces and judges from their names alone whether this namespace is a lab;
 * a list that could not be read counts as a refusal.
 */
#include "velsim/network_interfaces.h"

#include <net/if.h>

namespace vel::velsim {

std::optional<std::vector<std::string>> InterfaceNames()
{
    struct if_nameindex* list = if_nameindex();
    if (list == nullptr)
        return std::nullopt;
    std::vector<std::string> names;
    // The array ends with an entry whose if_index is 0. The names are copied because the list is
    // freed below.
    for (const struct if_nameindex* entry = list; entry->if_index != 0; ++entry)
        names.emplace_back(entry->if_name);
    if_freenameindex(list);
    return names;
}

std::string NotALabReason(const std::optional<std::vector<std::string>>& names)
{
    if (!names)
        return "the network interfaces cannot be listed";
    for (const auto& name : *names) {
        if (name != "lo" && name != "lab0")
            return "interface " + name +
                   " in this network namespace; run it in a lab namespace (tests/lab/netns-lab)";
    }
    return {};
}

} // namespace vel::velsim
