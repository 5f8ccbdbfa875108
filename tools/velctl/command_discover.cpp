// velctl discover: one search as the discovery window's "Обновить" runs it.
#include <charconv>
#include <chrono>
#include <iostream>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include "commands.h"
#include "core/discovery_answer.h"
#include "discovery/discovery_exchange.h"
#include "discovery/udp_listener.h"

namespace vel::velctl {
namespace {

constexpr int kDefaultSeconds = 2;
// A day is far beyond any search; the bound keeps the deadline arithmetic safe.
constexpr int kMaxSeconds = 86400;

bool ParseSeconds(std::string_view text, int& seconds)
{
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || value < 1 || value > kMaxSeconds)
        return false;
    seconds = value;
    return true;
}

// Prints each unit the first time its IP and MAC texts are seen, as the window lists it.
class UnitPrinter {
public:
    void operator()(const TCEVELDevice& device)
    {
        if (!m_listed.emplace(device.IPAddress, device.MACAddress).second)
            return;
        std::cout << device.IPAddress << '\t' << device.MACAddress << '\t' << device.TypeName
                  << '\t' << device.Version << '\t' << device.DeviceName << '\n'
                  << std::flush;
    }

private:
    std::set<std::pair<std::string, std::string>> m_listed;
};

} // namespace

int RunDiscover(const GlobalOptions& /*options*/, std::span<const std::string_view> args)
{
    int seconds = kDefaultSeconds;
    if (!args.empty()) {
        if (args.size() != 2 || args[0] != "--seconds" || !ParseSeconds(args[1], seconds)) {
            std::cerr << "velctl: usage: velctl discover [--seconds N], N a whole number "
                         "from 1 to "
                      << kMaxSeconds << "\n";
            return kExitUsage;
        }
    }

    using discoverunit::TCEUDPThrd;
    // Units are printed by the listening thread itself: it is the only one that prints.
    UnitPrinter print;
    // The listener is there before the request goes out, so no early answer is missed.
    TCEUDPThrd listener([&print](const TCEVELDevice& device) { print(device); });
    try {
        discoverunit::SendDiscoveryRequest(discoverunit::DiscoveryRequest);
    } catch (const discoverunit::DiscoverySendError& error) {
        std::cerr << "velctl: the discovery request could not be sent: socket error "
                  << error.ErrorNumber() << ": " << error.Description() << "\n";
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    listener.RequestStop();
    listener.Join();
    return 0;
}

} // namespace vel::velctl
