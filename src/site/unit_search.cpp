#include "unit_search.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <set>
#include <utility>

#include "discovery/blocking_handover.h"
#include "discovery/discovery_exchange.h"
#include "discovery/udp_listener.h"

namespace vel::site {
namespace {

// Lets the searching thread sleep until the listener has a record for it.
class WakeSignal {
public:
    void Notify()
    {
        {
            std::lock_guard lock(m_mutex);
            m_woken = true;
        }
        m_changed.notify_one();
    }
    void WaitUntil(std::chrono::steady_clock::time_point deadline)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_until(lock, deadline, [this] { return m_woken; });
        m_woken = false;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_woken = false;
};

} // namespace

SearchOutcome Search(std::chrono::seconds duration,
                     const std::function<void(const TCEVELDevice&)>& onUnit)
{
    SearchOutcome outcome;
    std::set<std::pair<std::string, std::string>> listed;
    const auto take = [&](const TCEVELDevice& device) {
        if (!listed.emplace(device.IPAddress, device.MACAddress).second)
            return;
        outcome.units.push_back(device);
        if (onUnit)
            onUnit(device);
    };

    using discoverunit::TCEUDPThrd;
    WakeSignal wake;
    discoverunit::BlockingHandover<TCEVELDevice> handover([&wake] { wake.Notify(); });
    // The listener is there before the request goes out, so no early answer is missed.
    TCEUDPThrd listener([&handover](const TCEVELDevice& device) { handover.Deliver(device); });
    try {
        discoverunit::SendDiscoveryRequest(discoverunit::DiscoveryRequest);
    } catch (const discoverunit::DiscoverySendError& error) {
        handover.Cancel();
        outcome.sent = false;
        outcome.errorNumber = error.ErrorNumber();
        outcome.description = error.Description();
        return outcome;
    }

    const auto deadline = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < deadline) {
        wake.WaitUntil(deadline);
        handover.ServePending(take);
    }
    // As the window does: keep serving while the listener finishes its hand-over.
    listener.RequestStop();
    while (!listener.WaitFor(std::chrono::milliseconds(5)))
        handover.ServePending(take);
    listener.Join();
    return outcome;
}

std::vector<SharedAddress> SharedAddresses(const std::vector<TCEVELDevice>& units)
{
    std::vector<SharedAddress> all;
    for (const TCEVELDevice& unit : units) {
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
