#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include <asio.hpp>

#include "velsim/options.h"
#include "velsim/unit_state.h"

namespace vel::velsim {

// Answers discovery requests on UDP port 30718 for every unit, one datagram per unit, sent
// from the unit's own address.
class DiscoveryResponder {
public:
    DiscoveryResponder(const std::deque<Unit>& units, DiscoveryMode mode,
                       std::chrono::milliseconds delay);
    ~DiscoveryResponder();
    DiscoveryResponder(const DiscoveryResponder&) = delete;
    DiscoveryResponder& operator=(const DiscoveryResponder&) = delete;

    // Refuses outside a lab namespace; otherwise binds the listening socket on 0.0.0.0 and
    // one socket per unit. Gives the reason when it refuses or a bind fails.
    [[nodiscard]] std::string Bind();
    void Start();
    void Stop();

private:
    struct Receiver {
        explicit Receiver(asio::io_context& io) : socket(io) {}
        asio::ip::udp::socket socket;
        std::array<std::uint8_t, 1024> buffer{};
        asio::ip::udp::endpoint sender;
    };

    // unit is the index of the unit whose socket received, or -1 for the listening socket
    // (then every unit answers).
    void Receive(Receiver& receiver, int unit);
    void Answer(int unit, const asio::ip::address_v4& requester);
    void Send(std::size_t unit, const asio::ip::udp::endpoint& destination);

    DiscoveryMode m_mode;
    std::chrono::milliseconds m_delay;
    std::vector<std::string> m_addresses;
    std::vector<std::string> m_answers; // the datagram of each unit
    asio::io_context m_io;
    Receiver m_listener{m_io};
    std::deque<Receiver> m_units;
    std::thread m_thread;
};

} // namespace vel::velsim
