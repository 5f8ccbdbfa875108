#include "site/unit_search.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <set>
#include <utility>

#include "discovery/discovery_exchange.h"
#include "discovery/udp_listener.h"

namespace vel::site {

SearchOutcome Search(std::chrono::seconds duration,
                     const std::function<void(const core::TCEVELDevice&)>& onUnit,
                     std::stop_token stop)
{
    SearchOutcome outcome;
    std::set<std::pair<std::string, std::string>> listed;
    // Runs on the listening thread, the only one that touches the list until it is joined.
    const auto take = [&](const core::TCEVELDevice& device) {
        if (!listed.emplace(device.IPAddress, device.MACAddress).second)
            return;
        outcome.units.push_back(device);
        if (onUnit)
            onUnit(device);
    };

    using discovery::TCEUDPThrd;
    // The listener is there before the request goes out, so no early answer is missed.
    TCEUDPThrd listener(take);
    if (listener.BindFailed()) {
        listener.Join();
        outcome.listening = false;
        return outcome;
    }
    try {
        discovery::SendDiscoveryRequest(core::DiscoveryRequest);
    } catch (const discovery::DiscoverySendError& error) {
        listener.RequestStop();
        listener.Join();
        outcome.sent = false;
        outcome.errorNumber = error.ErrorNumber();
        outcome.description = error.Description();
        return outcome;
    }
    // The listening time ends early on a stop request; the units heard so far stay listed.
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    wake.wait_for(lock, stop, duration, [] { return false; });
    listener.RequestStop();
    listener.Join();
    return outcome;
}

std::map<std::string, std::vector<core::TCEVELDevice>>
UnitsByAddress(const std::vector<core::TCEVELDevice>& units)
{
    std::map<std::string, std::vector<core::TCEVELDevice>> byAddress;
    for (const core::TCEVELDevice& unit : units)
        byAddress[unit.IPAddress].push_back(unit);
    return byAddress;
}

std::vector<SharedAddress> SharedAddresses(const std::vector<core::TCEVELDevice>& units)
{
    std::vector<SharedAddress> all;
    for (const core::TCEVELDevice& unit : units) {
        auto entry = std::ranges::find(all, unit.IPAddress, &SharedAddress::address);
        if (entry == all.end())
            entry = all.insert(all.end(), SharedAddress{unit.IPAddress, {}});
        if (std::ranges::find(entry->macs, unit.MACAddress) == entry->macs.end())
            entry->macs.push_back(unit.MACAddress);
    }
    std::erase_if(all, [](const SharedAddress& entry) { return entry.macs.size() < 2; });
    return all;
}

} // namespace vel::site
