/*
 * Lists the network interfaces the calling thread can see and turns the first unexpected name into
 * a reason to refuse; a listing that fails is a refusal too.
 */
#include "support/netns_guard.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include <net/if.h>

namespace vel::test {

std::string ForeignInterfaceRefusal()
{
    struct if_nameindex* interfaces = if_nameindex();
    if (interfaces == nullptr)
        return "GUARD: cannot list the interfaces of this netns (" +
               std::string(std::strerror(errno)) + "), refusing to send";
    std::string refusal;
    // The array ends with an entry whose index is 0.
    for (const struct if_nameindex* entry = interfaces; entry->if_index != 0; ++entry) {
        const std::string_view name = entry->if_name;
        if (name != "lo" && name != "lab0") {
            refusal = "GUARD: foreign interface " + std::string(name) +
                      " in this netns, refusing to send";
            break;
        }
    }
    if_freenameindex(interfaces);
    return refusal;
}

} // namespace vel::test
