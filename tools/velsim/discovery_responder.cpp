/*
 * Plays the discovery side of simulated units: it hears requests on UDP and answers with each
 * unit's prepared datagram. The constructor encodes the answers, Bind opens the sockets, and Start
 * runs the receive loops on one thread until Stop. They must be called in that order. Addresses,
 * answers and unit sockets share one index, which links a request to the unit that answers it.
 */
#include "velsim/discovery_responder.h"

#include <algorithm>
#include <iostream>
#include <memory>
#include <span>

#include "core/discovery_answer.h"
#include "velsim/network_interfaces.h"

namespace vel::velsim {
namespace {

using asio::ip::udp;

// Room for the bursts of answers of many units in one namespace, which the listening
// socket hears too.
constexpr int kListenerBufferBytes = 4 * 1024 * 1024;

core::DiscoveryAnswer AnswerFields(const UnitIdentity& identity)
{
    core::DiscoveryAnswer answer;
    answer.mac = identity.mac;
    answer.ip = asio::ip::make_address_v4(identity.address).to_bytes();
    answer.typeCode = identity.typeCode;
    answer.version = identity.version;
    answer.name = identity.name;
    return answer;
}

// Only the exact request is answered: an answer, even one that starts like a request, must
// never make the units answer each other.
bool IsRequest(std::span<const std::uint8_t> datagram)
{
    return std::ranges::equal(datagram, core::DiscoveryRequest);
}

// Gives the first error, each step being skipped once one has failed. The address reuse must be
// set before bind, since the listener and the units share one port.
asio::error_code OpenBound(udp::socket& socket, const asio::ip::address_v4& address, bool broadcast)
{
    asio::error_code error;
    socket.open(udp::v4(), error);
    if (!error)
        socket.set_option(asio::socket_base::reuse_address(true), error);
    if (!error && broadcast)
        socket.set_option(asio::socket_base::broadcast(true), error);
    if (!error)
        socket.bind(udp::endpoint(address, core::kDiscoveryPort), error);
    return error;
}

std::string BindFailure(const std::string& address, const asio::error_code& error)
{
    return "cannot bind UDP " + address + ":" + std::to_string(core::kDiscoveryPort) + ": " +
           error.message();
}

} // namespace

// Both lists are filled in the order of units, and Bind adds the sockets in that order too; Send
// relies on this.
DiscoveryResponder::DiscoveryResponder(const std::deque<Unit>& units, DiscoveryMode mode,
                                       std::chrono::milliseconds delay)
    : m_mode(mode), m_delay(delay)
{
    for (const auto& unit : units) {
        m_addresses.push_back(unit.identity.address);
        m_answers.push_back(core::EncodeDiscoveryAnswer(AnswerFields(unit.identity)));
    }
}

// A std::thread destroyed while still joinable ends the program, so it is joined here first.
DiscoveryResponder::~DiscoveryResponder()
{
    Stop();
}

// Gives an empty string on success, otherwise the reason. The check of the interfaces comes before
// any socket is opened, so a refusal leaves nothing bound.
std::string DiscoveryResponder::Bind()
{
    const std::string refusal = NotALabReason(InterfaceNames());
    if (!refusal.empty())
        return "discovery refused: " + refusal;
    // A socket bound to a unit address does not hear broadcasts: requests arrive here.
    asio::error_code error = OpenBound(m_listener.socket, asio::ip::address_v4::any(), false);
    if (error)
        return BindFailure("0.0.0.0", error);
    asio::error_code ignored; // the system may give less; a smaller buffer only risks drops
    m_listener.socket.set_option(asio::socket_base::receive_buffer_size(kListenerBufferBytes),
                                 ignored);
    // The first address that cannot be bound ends the whole call; units are not left out one by
    // one.
    for (const auto& address : m_addresses) {
        auto& receiver = m_units.emplace_back(m_io);
        error = OpenBound(receiver.socket, asio::ip::make_address_v4(address),
                          m_mode == DiscoveryMode::Broadcast);
        if (error)
            return BindFailure(address, error);
    }
    return {};
}

// The receives are queued before the thread starts, because run returns at once when it has no
// work. Index -1 stands for the listener, which belongs to no single unit.
void DiscoveryResponder::Start()
{
    Receive(m_listener, -1);
    for (std::size_t i = 0; i < m_units.size(); ++i)
        Receive(m_units[i], static_cast<int>(i));
    m_thread = std::thread([this] { m_io.run(); });
}

// May be called again, or without Start: the thread is then not joinable and the join is skipped.
void DiscoveryResponder::Stop()
{
    m_io.stop();
    if (m_thread.joinable())
        m_thread.join();
}

// Queues one receive whose handler queues the next, so each socket has a single receive pending
// and its buffer is not overwritten while being checked. The handler keeps a reference to the
// receiver, which must stay in place while the thread runs.
void DiscoveryResponder::Receive(Receiver& receiver, int unit)
{
    receiver.socket.async_receive_from(
        asio::buffer(receiver.buffer), receiver.sender,
        [this, &receiver, unit](const asio::error_code& error, std::size_t size) {
            // A cancelled receive ends the loop; other errors fall through to the next receive.
            if (error == asio::error::operation_aborted)
                return;
            if (!error && IsRequest(std::span(receiver.buffer.data(), size)))
                Answer(unit, receiver.sender.address().to_v4());
            Receive(receiver, unit);
        });
}

// A request heard by the listener is answered by every unit, one heard on a unit's own socket by
// that unit alone.
void DiscoveryResponder::Answer(int unit, const asio::ip::address_v4& requester)
{
    // The answer goes to the fixed discovery port, not to the port the request came from.
    const udp::endpoint destination(
        m_mode == DiscoveryMode::Broadcast ? asio::ip::address_v4::broadcast() : requester,
        core::kDiscoveryPort);
    // Captures unit and destination by value, as a delayed answer runs after this method has
    // returned.
    const auto sendAll = [this, unit, destination] {
        if (unit >= 0) {
            Send(static_cast<std::size_t>(unit), destination);
            return;
        }
        for (std::size_t i = 0; i < m_units.size(); ++i)
            Send(i, destination);
    };
    if (m_delay.count() == 0) {
        sendAll();
        return;
    }
    // The handler holds the shared pointer to its own timer. Without it the timer would be
    // destroyed on return, which cancels the wait, and no answer would go out.
    auto timer = std::make_shared<asio::steady_timer>(m_io, m_delay);
    timer->async_wait([timer, sendAll](const asio::error_code& error) {
        if (!error)
            sendAll();
    });
}

// Sending from the unit's own bound socket makes its address the source of the datagram. A failure
// is logged and the remaining units still answer.
void DiscoveryResponder::Send(std::size_t unit, const udp::endpoint& destination)
{
    asio::error_code error;
    m_units[unit].socket.send_to(asio::buffer(m_answers[unit]), destination, 0, error);
    if (error) {
        std::cerr << "velsim: answer from " << m_addresses[unit] << " to "
                  << destination.address().to_string() << " failed: " << error.message()
                  << std::endl;
    }
}

} // namespace vel::velsim
