/*
 * Lets tests exchange discovery datagrams between network namespaces that a lab file names.
 * Sockets are created inside a unit's namespace and then used from ordinary threads, either to
 * answer requests or to send prepared datagrams to the tool's address. An answering unit works on
 * its own thread and shares its list of received datagrams under a mutex. A search runs the
 * listener in the caller's process and collects its records until enough have come or the time is
 * up. A unit is bound once its constructor returns, so build it before the request is sent.
 */
#include "support/lab_support.h"

#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include "discovery/udp_listener.h"
#include "support/netns_guard.h"

namespace vel::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Splits on white space only: "(a b)" gives a and b, and a value without parentheses gives its
// words too. Quotes are not interpreted and stay part of the word.
std::vector<std::string> BashArray(const std::string& value)
{
    std::string inner = value;
    if (inner.size() >= 2 && inner.front() == '(' && inner.back() == ')')
        inner = inner.substr(1, inner.size() - 2);
    std::istringstream words(inner);
    std::vector<std::string> items;
    for (std::string word; words >> word;)
        items.push_back(word);
    return items;
}

const asio::ip::udp::endpoint kDiscoveryAny(asio::ip::address_v4::any(), core::kDiscoveryPort);

} // namespace

std::optional<LabEnv> LoadLabEnv(const char* variable)
{
    const char* path = std::getenv(variable);
    if (path == nullptr)
        return std::nullopt;
    std::ifstream file(path);
    if (!file)
        return std::nullopt;
    LabEnv lab;
    for (std::string line; std::getline(file, line);) {
        // Cuts at the first equals sign, so the value may hold more of them. Lines without one,
        // and names not listed below, are skipped.
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string name = line.substr(0, eq);
        const std::string value = line.substr(eq + 1);
        if (name == "LAB_TOOL_NS")
            lab.toolNamespace = value;
        else if (name == "LAB_TOOL_IP")
            lab.toolAddress = value;
        else if (name == "LAB_UNIT_NS")
            lab.unitNamespaces = BashArray(value);
        else if (name == "LAB_UNIT_IP")
            lab.unitAddresses = BashArray(value);
    }
    // Without both namespaces there is nothing to run in, so the result is the same as for an
    // unset variable. The addresses are not checked here.
    if (lab.toolNamespace.empty() || lab.unitNamespaces.empty())
        return std::nullopt;
    return lab;
}

asio::ip::udp::socket UdpSocketIn(asio::io_context& io, const std::string& netns)
{
    // A socket stays in the namespace it was created in; only this short-lived thread
    // switches namespace.
    int fd = -1;
    // Written by the thread and read only after join(), so neither this nor fd needs a lock.
    std::string failure;
    std::thread([&] {
        const std::string path = "/run/netns/" + netns;
        const int nsFd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (nsFd < 0) {
            failure = "cannot open " + path + ": " + std::strerror(errno);
            return;
        }
        const int entered = setns(nsFd, CLONE_NEWNET);
        // Saved at once because close() may overwrite errno before the message is built.
        const int setnsErrno = errno;
        close(nsFd);
        if (entered != 0) {
            failure = "cannot enter " + netns + ": " + std::strerror(setnsErrno);
            return;
        }
        // A non-empty text means refusal: no socket is created, fd stays -1 and the text becomes
        // the exception's message.
        failure = ForeignInterfaceRefusal();
        if (failure.empty())
            fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    }).join();
    if (fd < 0)
        throw std::runtime_error(failure.empty() ? "socket failed" : failure);
    // The asio socket takes over the descriptor and closes it.
    return asio::ip::udp::socket(io, asio::ip::udp::v4(), fd);
}

Bytes ToBytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

Bytes AnswerBytes(const core::DiscoveryAnswer& answer)
{
    return ToBytes(core::EncodeDiscoveryAnswer(answer));
}

AnsweringUnit::AnsweringUnit(const std::string& netns, std::vector<Bytes> answers, Reply reply)
    : m_socket(UdpSocketIn(m_io, netns)), m_answers(std::move(answers)), m_reply(reply)
{
    // Has to be set before bind() to have an effect on it.
    m_socket.set_option(asio::ip::udp::socket::reuse_address(true));
    m_socket.set_option(asio::ip::udp::socket::broadcast(true));
    m_socket.bind(kDiscoveryAny);
    // Started last, when the socket is bound: a request that arrives before the thread first polls
    // waits in the socket's buffer.
    m_thread = std::thread(&AnsweringUnit::Run, this);
}

AnsweringUnit::~AnsweringUnit()
{
    // Run polls for 10 ms at a time, so it sees the flag soon and the join is short.
    m_stop = true;
    m_thread.join();
}

std::vector<AnsweringUnit::Received> AnsweringUnit::ReceivedDatagrams() const
{
    std::lock_guard lock(m_mutex);
    return m_received;
}

void AnsweringUnit::Run()
{
    // Bounds the thread's life even if nobody stops it; a unit older than 10 seconds no longer
    // records or answers.
    const auto deadline = Clock::now() + 10s;
    std::array<std::uint8_t, 2048> buffer{};
    while (!m_stop && Clock::now() < deadline) {
        pollfd waiting{m_socket.native_handle(), POLLIN, 0};
        if (poll(&waiting, 1, 10) <= 0)
            continue;
        asio::ip::udp::endpoint from;
        asio::error_code error;
        const std::size_t size = m_socket.receive_from(asio::buffer(buffer), from, 0, error);
        if (error)
            continue;
        const Bytes datagram(buffer.begin(), buffer.begin() + static_cast<long>(size));
        {
            // Recorded before the request check, so datagrams that are no discovery request show
            // up in the list as well. The lock is released before anything is sent.
            std::lock_guard lock(m_mutex);
            m_received.push_back({datagram, from.address().to_string()});
        }
        if (!core::IsDiscoveryRequest(datagram))
            continue;
        // Answers go to the discovery port, not to the port the request came from, so only a
        // socket bound to that port gets them.
        const asio::ip::udp::endpoint to(m_reply == Reply::Broadcast
                                             ? asio::ip::address_v4::broadcast()
                                             : from.address().to_v4(),
                                         core::kDiscoveryPort);
        // Send errors land in error and are ignored; the remaining answers are still tried.
        for (const Bytes& answer : m_answers)
            m_socket.send_to(asio::buffer(answer), to, 0, error);
    }
}

void SendToTool(const LabEnv& lab, const std::string& unitNetns,
                const std::vector<Bytes>& datagrams)
{
    asio::io_context io;
    // Not bound, so the system picks the source port; the source address is one of the unit's
    // namespace.
    asio::ip::udp::socket socket = UdpSocketIn(io, unitNetns);
    const asio::ip::udp::endpoint tool(asio::ip::make_address_v4(lab.toolAddress),
                                       core::kDiscoveryPort);
    for (const Bytes& datagram : datagrams)
        socket.send_to(asio::buffer(datagram), tool);
}

SearchResult Search(const std::function<void()>& start, std::chrono::milliseconds length,
                    std::size_t enough)
{
    // The listener's thread takes the records, as the window's queued calls do.
    std::mutex resultMutex;
    std::condition_variable taken;
    SearchResult result;
    // Taken before the listener exists, so lastRecordAt and the time limit both include its
    // start-up.
    const auto begin = Clock::now();
    discovery::TCEUDPThrd listener([&](const core::TCEVELDevice& device) {
        {
            const std::lock_guard lock(resultMutex);
            result.records.push_back(device);
            result.lastRecordAt =
                std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - begin);
        }
        taken.notify_one();
    });
    start();
    {
        std::unique_lock lock(resultMutex);
        // The predicate is checked under the lock before waiting, so records that came during
        // start() count. With enough at 0 the wait ends at once.
        taken.wait_until(lock, begin + length, [&] { return result.records.size() >= enough; });
    }
    const auto stopAt = Clock::now();
    listener.RequestStop();
    // At most 2000 rounds of 5 ms, about 10 seconds. If the listener has not ended by then, ended
    // stays false and stopLatency is not set.
    for (int round = 0; round < 2000 && !result.ended; ++round) {
        result.ended = listener.WaitFor(5ms);
        if (result.ended)
            result.stopLatency =
                std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - stopAt);
    }
    listener.Join();
    const std::lock_guard lock(resultMutex);
    return result;
}

} // namespace vel::test
