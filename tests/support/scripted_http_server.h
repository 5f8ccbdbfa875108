#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/test_socket.h"

// A TCP server on a loopback address that answers each HTTP request with scripted raw bytes,
// so that tests can produce what a well-behaved web server never sends: cut-off answers,
// malformed status lines, stalls.
namespace vel::test {

// Bytes sent at once, then a pause before the next piece.
struct Piece {
    std::string bytes;
    std::chrono::milliseconds pauseAfter{0};
};

struct Reply {
    // What happens once the pieces are sent.
    enum class Then {
        KeepOpen, // wait for the next request on the same connection
        Close,    // close the connection
        Silence,  // send nothing more until the client gives up
    };
    std::vector<Piece> pieces;
    Then then = Then::KeepOpen;
};

// A whole answer with a Content-Length header and the given extra header lines.
[[nodiscard]] std::string HttpAnswer(int status, std::string_view reason, std::string_view body,
                                     std::string_view extraHeaders = {});
// The reply that sends these bytes in one piece.
[[nodiscard]] Reply Send(std::string bytes, Reply::Then then = Reply::Then::KeepOpen);

class ScriptedHttpServer {
public:
    // Request n (counted over all connections) gets replies[n]; the last reply repeats.
    ScriptedHttpServer(const std::string& address, int port, std::vector<Reply> replies);
    ~ScriptedHttpServer();
    ScriptedHttpServer(const ScriptedHttpServer&) = delete;
    ScriptedHttpServer& operator=(const ScriptedHttpServer&) = delete;

    [[nodiscard]] bool Bound() const { return m_listener.Valid(); }
    // Each request as received: head and body.
    [[nodiscard]] std::vector<std::string> Requests() const;
    [[nodiscard]] int Connections() const { return m_connections; }

private:
    void Accept();
    void Serve(const TestSocket& socket);
    bool ReadRequest(const TestSocket& socket, std::string& pending, std::string& request) const;
    bool Pause(std::chrono::milliseconds pause) const;
    void WaitForClose(const TestSocket& socket) const;

    std::vector<Reply> m_replies;
    TestSocket m_listener;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    mutable std::mutex m_mutex;
    std::vector<std::string> m_requests;
    std::vector<std::thread> m_servers;
    std::thread m_acceptor;
};

} // namespace vel::test
