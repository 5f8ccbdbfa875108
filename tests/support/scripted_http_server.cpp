/*
 * Serves scripted bytes over plain TCP, with one thread that accepts and one more for each
 * connection. A connection thread collects a complete request, picks the reply by the request's
 * number over all connections, sends its pieces and then goes on, closes or falls silent. The
 * waiting loops poll in short steps and look at m_stop, which is how the destructor gets the
 * threads to end before it joins them.
 */
#include "support/scripted_http_server.h"

#include <algorithm>
#include <cstdlib>

namespace vel::test {
namespace {

using namespace std::chrono_literals;

// Every wait of the server is bounded, so a test can never hang on it.
constexpr auto kPollStep = 20ms;
constexpr auto kLongestWait = 10s;

bool Readable(const TestSocket& socket)
{
    return socket.Readable(kPollStep);
}

// Length of the request in buffer (head and Content-Length body), or 0 while incomplete.
std::size_t CompleteRequestLength(const std::string& buffer)
{
    // For example, with headEnd at 40 and a Content-Length of 5 the total is 40 + 4 + 5 = 49: a
    // buffer of 47 bytes gives 0, one of 60 gives 49.
    const std::size_t headEnd = buffer.find("\r\n\r\n");
    if (headEnd == std::string::npos)
        return 0;
    std::size_t bodyLength = 0;
    std::string head = buffer.substr(0, headEnd);
    // Header names may come in any case; lowering a copy leaves the request itself as received.
    std::transform(head.begin(), head.end(), head.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The leading line break ties the match to the start of a line, so "X-Content-Length:" is not
    // taken for it.
    const std::size_t field = head.find("\r\ncontent-length:");
    // 17 is the length of the search text, line break and colon included; strtoul skips the blank
    // after it.
    if (field != std::string::npos)
        bodyLength = std::strtoul(head.c_str() + field + 17, nullptr, 10);
    const std::size_t total = headEnd + 4 + bodyLength;
    return buffer.size() >= total ? total : 0;
}

} // namespace

// Each extra header line must bring its own "\r\n", as Content-Length follows directly.
std::string HttpAnswer(int status, std::string_view reason, std::string_view body,
                       std::string_view extraHeaders)
{
    std::string answer = "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) + "\r\n";
    answer.append(extraHeaders);
    answer.append("Content-Length: " + std::to_string(body.size()) + "\r\n\r\n");
    answer.append(body);
    return answer;
}

Reply Send(std::string bytes, Reply::Then then)
{
    return Reply{{Piece{std::move(bytes), 0ms}}, then};
}

ScriptedHttpServer::ScriptedHttpServer(const std::string& address, int port,
                                       std::vector<Reply> replies)
    : m_replies(std::move(replies))
{
    TestSocket listener = TestSocket::Tcp();
    if (!listener.Listen(address, port, 8))
        return;
    // Moved in only after Listen succeeded, because Bound() asks m_listener.
    m_listener = std::move(listener);
    m_acceptor = std::thread([this] { Accept(); });
}

ScriptedHttpServer::~ScriptedHttpServer()
{
    // The acceptor is joined first: it alone adds to m_servers, so the list no longer changes in
    // the loop below.
    m_stop = true;
    if (m_acceptor.joinable())
        m_acceptor.join();
    for (std::thread& server : m_servers)
        server.join();
}

std::vector<std::string> ScriptedHttpServer::Requests() const
{
    const std::lock_guard lock(m_mutex);
    return m_requests;
}

void ScriptedHttpServer::Accept()
{
    while (!m_stop) {
        if (!Readable(m_listener))
            continue;
        TestSocket socket = m_listener.Accept();
        if (!socket.Valid())
            continue;
        ++m_connections;
        m_servers.emplace_back([this, connection = std::move(socket)] { Serve(connection); });
    }
}

void ScriptedHttpServer::Serve(const TestSocket& socket)
{
    std::string pending;
    std::string request;
    while (ReadRequest(socket, pending, request)) {
        std::size_t index = 0;
        {
            const std::lock_guard lock(m_mutex);
            // With three replies, requests 0, 1, 2 and 3 get replies 0, 1, 2 and 2. Choosing and
            // recording under one lock keeps two connections from taking the same number.
            index = std::min(m_requests.size(), m_replies.size() - 1);
            m_requests.push_back(request);
        }
        const Reply& reply = m_replies[index];
        bool going = true;
        for (const Piece& piece : reply.pieces) {
            going = socket.SendAll(piece.bytes) && Pause(piece.pauseAfter);
            if (!going)
                break;
        }
        if (!going || reply.then == Reply::Then::Close)
            break;
        if (reply.then == Reply::Then::Silence) {
            WaitForClose(socket);
            break;
        }
    }
}

bool ScriptedHttpServer::ReadRequest(const TestSocket& socket, std::string& pending,
                                     std::string& request) const
{
    // One deadline for the whole request, idle time before it included.
    const auto deadline = std::chrono::steady_clock::now() + kLongestWait;
    while (!m_stop && std::chrono::steady_clock::now() < deadline) {
        // Looked at before the socket, since an earlier read may already have brought in the next
        // request.
        if (const std::size_t length = CompleteRequestLength(pending); length > 0) {
            request = pending.substr(0, length);
            pending.erase(0, length);
            return true;
        }
        if (!Readable(socket))
            continue;
        char buffer[4096];
        const long received = socket.Receive(buffer, sizeof buffer);
        if (received <= 0)
            return false;
        pending.append(buffer, static_cast<std::size_t>(received));
    }
    return false;
}

// Sleeps in short steps, 50 ms as about 20, 20 and 10, and gives false when the server is
// stopping.
bool ScriptedHttpServer::Pause(std::chrono::milliseconds pause) const
{
    const auto deadline = std::chrono::steady_clock::now() + pause;
    while (!m_stop && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::min<std::chrono::nanoseconds>(
            kPollStep, deadline - std::chrono::steady_clock::now()));
    return !m_stop;
}

void ScriptedHttpServer::WaitForClose(const TestSocket& socket) const
{
    const auto deadline = std::chrono::steady_clock::now() + kLongestWait;
    while (!m_stop && std::chrono::steady_clock::now() < deadline) {
        char buffer[4096];
        // Bytes that still arrive are read and dropped; a close or an error ends the wait.
        if (Readable(socket) && socket.Receive(buffer, sizeof buffer) <= 0)
            return;
    }
}

} // namespace vel::test
