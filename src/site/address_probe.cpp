/*
 * Finds which IPv4 addresses of a list are in use by trying two TCP ports and an ICMP echo on
 * each, side by side under one time limit. Probe owns the io_context, runs it on the calling
 * thread and lets the handlers fill the answers by index. Tally counts what is still awaited and
 * stops the context early once each address is settled. Outside Windows the echo replies arrive
 * through the same context; on Windows separate threads send the echoes, and their results are
 * merged after the run.
 */
#include "site/address_probe.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <map>
#include <memory>

#include <asio/basic_datagram_socket.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/basic_endpoint.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>

#include "core/parameter_catalogue.h"

#ifdef _WIN32
// clang-format off
#include <winsock2.h>
#include <iphlpapi.h>
#include <icmpapi.h>
// clang-format on
#include "site/task_threads.h"
#include <thread>
#else
#include <netinet/in.h>
#include <sys/socket.h>
#endif

namespace vel::site {
namespace {

// The order matters: the front port is the one whose answer replaces the other's in
// ConnectToUnitPorts.
constexpr std::array kUnitPorts = {core::catalogue::kServicePort, core::catalogue::kFallbackPort};

// The answers still awaited, so the probe ends as soon as nothing more can come: an address is
// settled once both its connects have ended and its echo, if one was sent, has come back or no
// longer matters because a connect found the host.
class Tally {
public:
    Tally(std::size_t addresses, asio::io_context& io)
        : m_connects(addresses, 0), m_echoes(addresses, false), m_found(addresses, false), m_io(io)
    {
    }

    void ExpectConnect(std::size_t index) { ++m_connects[index]; }
    void ExpectEcho(std::size_t index) { m_echoes[index] = true; }
    // Must be called once for each ExpectConnect, or the count does not return to zero. A host
    // found on one port stays found when the connect to the other fails later.
    void ConnectEnded(std::size_t index, bool found)
    {
        --m_connects[index];
        m_found[index] = m_found[index] || found;
        StopWhenSettled();
    }
    // A flag rather than a count, so a second reply from the same address changes nothing.
    void EchoAnswered(std::size_t index)
    {
        m_echoes[index] = false;
        StopWhenSettled();
    }
    // Scans the whole list after each event and returns at the first address still open. With both
    // connects ended and an echo awaited, an address holds the probe open only if neither connect
    // found a host. On Windows ExpectEcho is not called, so the connects alone decide.
    void StopWhenSettled()
    {
        for (std::size_t i = 0; i < m_connects.size(); ++i) {
            if (m_connects[i] > 0 || (m_echoes[i] && !m_found[i]))
                return;
        }
        m_io.stop();
    }

private:
    std::vector<int> m_connects;
    std::vector<bool> m_echoes;
    std::vector<bool> m_found;
    asio::io_context& m_io;
};

// A connect that ends connected or refused met a host; a time-out, or a network or host the
// system knows to be unreachable, met none.
void ConnectToUnitPorts(asio::io_context& io, const std::vector<std::uint32_t>& addresses,
                        std::vector<ProbeAnswer>& answers, Tally& tally,
                        std::vector<std::unique_ptr<asio::ip::tcp::socket>>& sockets)
{
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        for (const int port : kUnitPorts) {
            // Held by pointer, so growth of the vector does not move a socket whose connect is
            // pending. The caller keeps the vector until the run has ended, because destroying a
            // socket cancels its connect.
            auto& socket = sockets.emplace_back(std::make_unique<asio::ip::tcp::socket>(io));
            const asio::ip::tcp::endpoint peer(asio::ip::address_v4(addresses[i]),
                                               static_cast<unsigned short>(port));
            tally.ExpectConnect(i);
            socket->async_connect(peer, [&answers, &tally, i, port](const asio::error_code& error) {
                if (error == asio::error::operation_aborted)
                    return;
                const bool found = !error || error == asio::error::connection_refused;
                // Both ports are waited for, so the unit's own port is named when it answers.
                if (found && (answers[i].port == 0 || port == kUnitPorts.front()))
                    answers[i].port = port;
                tally.ConnectEnded(i, found);
            });
        }
    }
}

#ifndef _WIN32
// ICMP over a datagram socket: the kind Linux gives a program without privileges when its group
// is within net.ipv4.ping_group_range. The kernel sets the echo's identifier and passes this
// socket only the replies to its own requests.
class IcmpDatagram {
public:
    using endpoint = asio::ip::basic_endpoint<IcmpDatagram>;
    using socket = asio::basic_datagram_socket<IcmpDatagram>;
    static IcmpDatagram v4() { return {}; }
    // asio's basic_endpoint refers to both v4 and v6 of its protocol, so this has to exist; it
    // yields the same IPv4 type.
    static IcmpDatagram v6() { return {}; }
    [[nodiscard]] int type() const { return SOCK_DGRAM; }
    [[nodiscard]] int protocol() const { return IPPROTO_ICMP; }
    [[nodiscard]] int family() const { return AF_INET; }
};

constexpr std::uint8_t kEchoRequest = 8;
constexpr std::uint8_t kEchoReply = 0;

// Builds an eight-byte ICMP header followed by eight zero bytes. The sequence keeps only the low
// 16 bits of the index, which is enough because replies are matched by sender address and not by
// sequence.
std::array<std::uint8_t, 16> EchoRequest(std::size_t sequence)
{
    std::array<std::uint8_t, 16> packet{};
    packet[0] = kEchoRequest;
    packet[6] = static_cast<std::uint8_t>(sequence >> 8);
    packet[7] = static_cast<std::uint8_t>(sequence);
    // The Internet checksum: the complement of the 16-bit words' sum, taken while its own field is
    // still zero. Sequence 1 gives 0x0800 + 0x0001 = 0x0801, stored as 0xF7FE. Sequence 0xFFFF
    // gives 0x107FF, whose carry is folded back in to make 0x0800 before the complement.
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < packet.size(); i += 2)
        sum += static_cast<std::uint32_t>(packet[i] << 8 | packet[i + 1]);
    while (sum > 0xffff)
        sum = (sum & 0xffff) + (sum >> 16);
    const auto checksum = static_cast<std::uint16_t>(~sum);
    packet[2] = static_cast<std::uint8_t>(checksum >> 8);
    packet[3] = static_cast<std::uint8_t>(checksum);
    return packet;
}

// The constructor sends the echoes, then one receive at a time stays pending and is served while
// the context runs. That handler holds this, so the object must stay where it is until the run has
// ended.
class EchoProbe {
public:
    EchoProbe(asio::io_context& io, const std::vector<std::uint32_t>& addresses,
              std::vector<ProbeAnswer>& answers, Tally& tally)
        : m_socket(io), m_answers(answers), m_tally(tally)
    {
        asio::error_code error;
        m_socket.open(IcmpDatagram::v4(), error);
        // Without a socket no echo is expected and no receive starts, so the connects alone settle
        // the addresses.
        if (error)
            return;
        m_available = true;
        for (std::size_t i = 0; i < addresses.size(); ++i) {
            // An address listed twice has two indices here, and one reply marks both.
            m_indices[addresses[i]].push_back(i);
            const auto request = EchoRequest(i);
            asio::error_code sendError;
            m_socket.send_to(asio::buffer(request), {asio::ip::address_v4(addresses[i]), 0}, 0,
                             sendError);
            // Only an echo that went out is awaited; a failed send must not hold the probe open
            // until the time limit.
            if (!sendError)
                m_tally.ExpectEcho(i);
        }
        Receive();
    }

    [[nodiscard]] bool Available() const { return m_available; }

private:
    void Receive()
    {
        m_socket.async_receive_from(asio::buffer(m_reply), m_sender,
                                    [this](const asio::error_code& error, std::size_t size) {
                                        if (error == asio::error::operation_aborted)
                                            return;
                                        // The ICMP header takes eight bytes and its type comes
                                        // first, as this kind of socket delivers the message
                                        // without the IP header.
                                        if (!error && size >= 8 && m_reply[0] == kEchoReply) {
                                            const auto found = m_indices.find(
                                                m_sender.address().to_v4().to_uint());
                                            if (found != m_indices.end()) {
                                                for (const std::size_t i : found->second) {
                                                    m_answers[i].echo = true;
                                                    m_tally.EchoAnswered(i);
                                                }
                                            }
                                        }
                                        // Listens again after a reply and after an error alike, so
                                        // that trouble with one address does not end the wait for
                                        // the others.
                                        Receive();
                                    });
    }

    IcmpDatagram::socket m_socket;
    IcmpDatagram::endpoint m_sender;
    std::array<std::uint8_t, 1500> m_reply{};
    std::map<std::uint32_t, std::vector<std::size_t>> m_indices;
    std::vector<ProbeAnswer>& m_answers;
    Tally& m_tally;
    bool m_available = false;
};
#else
// Windows sends an echo without privileges through its ICMP helper, one blocking call per
// address: the calls run side by side on threads of their own.
class EchoProbe {
public:
    EchoProbe(const std::vector<std::uint32_t>& addresses, std::chrono::milliseconds timeout)
        : m_echoed(addresses.size(), 0)
    {
        // Opened and closed at once just to learn whether the helper works, so Available() can
        // answer before an echo returns.
        const HANDLE probe = IcmpCreateFile();
        if (probe == INVALID_HANDLE_VALUE)
            return;
        IcmpCloseHandle(probe);
        m_available = true;
        m_thread = std::thread([this, addresses, timeout] {
            constexpr int kMaxThreads = 256;
            RunOnThreads(
                addresses.size(), kMaxThreads,
                [&](std::size_t i) { m_echoed[i] = Echoed(addresses[i], timeout) ? 1 : 0; },
                [] { return true; });
        });
    }
    EchoProbe(const EchoProbe&) = delete;
    EchoProbe& operator=(const EchoProbe&) = delete;
    // Destroying a std::thread that is still joinable terminates the program, so the calls are
    // waited for here too.
    ~EchoProbe()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

    [[nodiscard]] bool Available() const { return m_available; }

    // The threads write only to m_echoed; the answers are touched after the join, so they need no
    // lock.
    void AddAnswers(std::vector<ProbeAnswer>& answers)
    {
        if (m_thread.joinable())
            m_thread.join();
        for (std::size_t i = 0; i < answers.size(); ++i)
            answers[i].echo = answers[i].echo || m_echoed[i] != 0;
    }

private:
    static bool Echoed(std::uint32_t address, std::chrono::milliseconds timeout)
    {
        const HANDLE probe = IcmpCreateFile();
        if (probe == INVALID_HANDLE_VALUE)
            return false;
        char payload[8] = {};
        // Room for one reply, its payload and the error a reply may carry, as the helper asks.
        std::array<char, sizeof(ICMP_ECHO_REPLY) + sizeof(payload) + 8 + 64> reply{};
        const DWORD replies =
            IcmpSendEcho(probe, htonl(address), payload, sizeof(payload), nullptr, reply.data(),
                         static_cast<DWORD>(reply.size()), static_cast<DWORD>(timeout.count()));
        // A reply alone proves nothing about the address, as it may carry an error such as an
        // unreachable host; its status must be success as well.
        const bool echoed =
            replies > 0 &&
            reinterpret_cast<const ICMP_ECHO_REPLY*>(reply.data())->Status == IP_SUCCESS;
        IcmpCloseHandle(probe);
        return echoed;
    }

    // Char rather than bool, because threads write neighbouring elements at the same time and
    // std::vector<bool> packs several into shared storage.
    std::vector<char> m_echoed;
    std::thread m_thread;
    bool m_available = false;
};
#endif

} // namespace

ProbeReport NetworkAddressProbe::Probe(const std::vector<std::uint32_t>& addresses)
{
    ProbeReport report;
    // Sized once before work starts: handlers write to it by index, and an address that stays
    // silent keeps its default answer.
    report.answers.resize(addresses.size());
    if (addresses.empty())
        return report;
    // Declared ahead of the sockets, since locals are destroyed in reverse order and a socket must
    // go while its context still exists.
    asio::io_context io;
    Tally tally(addresses.size(), io);
#ifdef _WIN32
    // Started before the connects, so the two waits overlap.
    EchoProbe echo(addresses, m_timeout);
#endif
    std::vector<std::unique_ptr<asio::ip::tcp::socket>> sockets;
    // No handler runs until run_for, so the tally holds each expectation before the first result
    // is counted.
    ConnectToUnitPorts(io, addresses, report.answers, tally, sockets);
#ifndef _WIN32
    const EchoProbe echo(io, addresses, report.answers, tally);
#endif
    report.echoUnavailable = !echo.Available();
    tally.StopWhenSettled();
    // The run ends when the tally stops the context or when the time limit passes, whichever comes
    // first.
    if (!io.stopped())
        io.run_for(m_timeout);
#ifdef _WIN32
    echo.AddAnswers(report.answers);
#endif
    return report;
}

} // namespace vel::site
