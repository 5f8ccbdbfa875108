#pragma once

// Helpers for tests that run in a private lab LAN: the test binary runs in the lab's tool
// namespace, simulated units get sockets created inside their own namespaces.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <asio/io_context.hpp>
#include <asio/ip/udp.hpp>

#include "core/discovery_answer.h"

namespace vel::test {

// A lab as its state file describes it.
struct LabEnv {
    std::string toolNamespace;
    std::string toolAddress;
    std::vector<std::string> unitNamespaces;
    std::vector<std::string> unitAddresses;
};

// The lab whose state file the environment variable names; empty when it is unset or the
// file is unreadable.
[[nodiscard]] std::optional<LabEnv> LoadLabEnv(const char* variable);

// An IPv4 UDP socket living in the named lab namespace, whatever namespace the caller is in.
// Throws when the namespace is missing or is not a lab (see ForeignInterfaceRefusal).
[[nodiscard]] asio::ip::udp::socket UdpSocketIn(asio::io_context& io, const std::string& netns);

using Bytes = std::vector<std::uint8_t>;

[[nodiscard]] Bytes ToBytes(const std::string& text);
[[nodiscard]] Bytes AnswerBytes(const core::DiscoveryAnswer& answer);

// A simulated unit bound to 0.0.0.0:30718 in its namespace. It answers every request it
// receives with its datagrams, sent to port 30718 of the requesting address or broadcast,
// and records what it received. Runs at most ten seconds.
class AnsweringUnit {
public:
    enum class Reply { Unicast, Broadcast };

    AnsweringUnit(const std::string& netns, std::vector<Bytes> answers,
                  Reply reply = Reply::Unicast);
    ~AnsweringUnit();

    AnsweringUnit(const AnsweringUnit&) = delete;
    AnsweringUnit& operator=(const AnsweringUnit&) = delete;

    struct Received {
        Bytes bytes;
        std::string from;
    };
    [[nodiscard]] std::vector<Received> ReceivedDatagrams() const;

private:
    void Run();

    asio::io_context m_io;
    asio::ip::udp::socket m_socket;
    std::vector<Bytes> m_answers;
    Reply m_reply;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::vector<Received> m_received;
    std::thread m_thread;
};

// Sends datagrams from a unit namespace straight to the tool's port 30718.
void SendToTool(const LabEnv& lab, const std::string& unitNetns,
                const std::vector<Bytes>& datagrams);

// What a search in the tool namespace handed over, in order, with the time of the last
// record after the search started.
struct SearchResult {
    std::vector<core::TCEVELDevice> records;
    std::chrono::microseconds lastRecordAt{0};
    std::chrono::microseconds stopLatency{0};
    bool ended = false;
};

// Runs a search as the discovery window does: start() sends whatever starts the answers, the
// search lasts `length` (or until `enough` records came), then the listener is stopped.
[[nodiscard]] SearchResult Search(const std::function<void()>& start,
                                  std::chrono::milliseconds length, std::size_t enough = SIZE_MAX);

} // namespace vel::test
