#include "discovery/udp_listener.h"

#include <cstdint>
#include <span>
#include <vector>

#include <asio/io_context.hpp>
#include <asio/ip/udp.hpp>

namespace vel::discovery {
namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(10);
// A datagram longer than a receive is read whole and cut afterwards, so every platform
// truncates it the same way (some report an error for a datagram that does not fit).
constexpr std::size_t kLargestDatagram = 65536;

} // namespace

TCEUDPThrd::TCEUDPThrd(Handover handover)
    : m_handover(std::move(handover)), m_io(std::make_unique<asio::io_context>()),
      m_thread(&TCEUDPThrd::Execute, this)
{
    std::unique_lock lock(m_stateMutex);
    m_stateChanged.wait(lock, [this] { return m_bound || m_ended; });
}

TCEUDPThrd::~TCEUDPThrd()
{
    RequestStop();
    Join();
}

void TCEUDPThrd::RequestStop()
{
    m_stopRequested = true;
    m_io->stop();
}

bool TCEUDPThrd::WaitFor(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_stateMutex);
    return m_stateChanged.wait_for(lock, timeout, [this] { return m_ended; });
}

void TCEUDPThrd::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}

void TCEUDPThrd::Execute()
{
    Listen();
    MarkEnded();
}

void TCEUDPThrd::Listen()
{
    using asio::ip::udp;
    udp::socket socket(*m_io);
    asio::error_code error;
    socket.open(udp::v4(), error);
    if (!error)
        socket.set_option(udp::socket::reuse_address(true), error);
    if (!error)
        socket.bind(udp::endpoint(asio::ip::address_v4::any(), core::kDiscoveryPort), error);
    if (error) {
        m_bindFailed = true;
        return;
    }
    // The system may grant less than asked: keep what it reports.
    socket.set_option(udp::socket::receive_buffer_size(kReceiveBufferRequest), error);
    udp::socket::receive_buffer_size granted;
    socket.get_option(granted, error);
    m_receiveBufferGranted = error ? 0 : granted.value();
    socket.non_blocking(true, error);
    MarkBound();

    std::vector<std::uint8_t> datagram(kLargestDatagram);
    bool waiting = false;
    while (!m_stopRequested) {
        if (!waiting) {
            waiting = true;
            socket.async_wait(udp::socket::wait_read,
                              [&waiting](const asio::error_code&) { waiting = false; });
        }
        m_io->restart();
        if (m_stopRequested)
            break;
        m_io->run_for(kPollInterval);
        // Read everything that waits before waiting again: a burst of answers must not
        // overflow the receive buffer while the thread sleeps. Reading also after a quiet
        // poll covers a readiness report that came late.
        while (!m_stopRequested) {
            const std::size_t size = socket.receive(asio::buffer(datagram), 0, error);
            if (error)
                break;
            if (const auto device = core::ParseDiscoveryAnswer(std::span(datagram.data(), size)))
                m_handover(*device);
        }
    }
    socket.close(error);
    // Runs the cancelled wait's handler while the state it refers to still exists.
    m_io->restart();
    m_io->poll();
}

void TCEUDPThrd::MarkBound()
{
    {
        std::lock_guard lock(m_stateMutex);
        m_bound = true;
    }
    m_stateChanged.notify_all();
}

void TCEUDPThrd::MarkEnded()
{
    {
        std::lock_guard lock(m_stateMutex);
        m_ended = true;
    }
    m_stateChanged.notify_all();
}

} // namespace vel::discovery
