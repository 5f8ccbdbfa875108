// velctl discover: one search as the discovery window's "Обновить" runs it.
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "commands.h"
#include "core/byte_escaping.h"
#include "core/discovery_answer.h"
#include "discovery/blocking_handover.h"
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
        // Anyone on the segment can answer: every field is escaped, so a tab, line end or
        // terminal sequence in a datagram cannot forge a row or reach the terminal.
        using ToolsUnit::EscapeControlBytes;
        std::cout << EscapeControlBytes(device.IPAddress) << '\t'
                  << EscapeControlBytes(device.MACAddress) << '\t'
                  << EscapeControlBytes(device.TypeName) << '\t'
                  << EscapeControlBytes(device.Version) << '\t'
                  << EscapeControlBytes(device.DeviceName) << '\n'
                  << std::flush;
    }

private:
    std::set<std::pair<std::string, std::string>> m_listed;
};

// Lets the main thread sleep until the listener has a record for it.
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
    WakeSignal wake;
    discoverunit::BlockingHandover<TCEVELDevice> handover([&wake] { wake.Notify(); });
    UnitPrinter print;
    // The listener is there before the request goes out, so no early answer is missed.
    TCEUDPThrd listener([&handover](const TCEVELDevice& device) { handover.Deliver(device); });
    // Without the port no answer can be heard: an empty list would be a lie.
    if (listener.BindFailed()) {
        listener.Join();
        std::cerr << "velctl: cannot listen for answers on UDP port "
                  << discoverunit::kDiscoveryPort
                  << " (another program holds it); nothing was sent\n";
        return 1;
    }
    try {
        discoverunit::SendDiscoveryRequest(discoverunit::DiscoveryRequest);
    } catch (const discoverunit::DiscoverySendError& error) {
        handover.Cancel();
        std::cerr << "velctl: the discovery request could not be sent: socket error "
                  << error.ErrorNumber() << ": " << error.Description() << "\n";
        return 1;
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        wake.WaitUntil(deadline);
        handover.ServePending(print);
    }
    // As the window does: keep serving while the listener finishes its hand-over.
    listener.RequestStop();
    while (!listener.WaitFor(std::chrono::milliseconds(5)))
        handover.ServePending(print);
    listener.Join();
    return 0;
}

} // namespace vel::velctl
