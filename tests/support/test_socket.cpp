/*
 * Wraps one TCP socket handle in a move-only owner, so test servers can listen, accept, connect,
 * send and receive through the same calls on POSIX and Winsock. A socket from Tcp goes on to
 * Listen and Accept, or to StartConnect. Failures come back as an invalid socket or a return
 * value, except that StartConnect reports nothing.
 */
#include "support/test_socket.h"

#include <utility>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace vel::test {
namespace {

#ifdef _WIN32
constexpr int kNoSignal = 0; // Winsock raises no SIGPIPE

// Winsock is started once for the process and kept until it ends.
bool SocketsStarted()
{
    static const bool started = [] {
        WSADATA data{};
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}
#else
// Without this flag a send to a closed peer would raise SIGPIPE, whose default action ends the
// whole test process.
constexpr int kNoSignal = MSG_NOSIGNAL;

bool SocketsStarted()
{
    return true;
}
#endif

// Only dotted IPv4 text is accepted: inet_pton returns 0 for a name such as localhost, and valid
// becomes false. The caller must check valid before using the result.
sockaddr_in Ipv4(const std::string& address, int port, bool& valid)
{
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(static_cast<std::uint16_t>(port));
    valid = ::inet_pton(AF_INET, address.c_str(), &where.sin_addr) == 1;
    return where;
}

} // namespace

TestSocket TestSocket::Tcp()
{
    if (!SocketsStarted())
        return TestSocket();
    return TestSocket(static_cast<Handle>(::socket(AF_INET, SOCK_STREAM, 0)));
}

TestSocket::~TestSocket()
{
    Close();
}

// The source is left at kNone, so just one of the two destructors closes the handle.
TestSocket::TestSocket(TestSocket&& other) noexcept : m_handle(std::exchange(other.m_handle, kNone))
{
}

TestSocket& TestSocket::operator=(TestSocket&& other) noexcept
{
    // Moving a socket onto itself would otherwise close the handle it is meant to keep.
    if (this != &other) {
        Close();
        m_handle = std::exchange(other.m_handle, kNone);
    }
    return *this;
}

bool TestSocket::Valid() const
{
    return m_handle != kNone;
}

void TestSocket::Close()
{
    if (!Valid())
        return;
#ifdef _WIN32
    ::closesocket(m_handle);
#else
    ::close(m_handle);
#endif
    m_handle = kNone;
}

bool TestSocket::Listen(const std::string& address, int port, int backlog)
{
    bool valid = false;
    const sockaddr_in local = Ipv4(address, port, valid);
    if (!Valid() || !valid)
        return false;
#ifndef _WIN32
    // On Windows this option would let two listeners share the port.
    const int on = 1;
    ::setsockopt(m_handle, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
#endif
    return ::bind(m_handle, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0 &&
           ::listen(m_handle, backlog) == 0;
}

TestSocket TestSocket::Accept() const
{
    return TestSocket(static_cast<Handle>(::accept(m_handle, nullptr, nullptr)));
}

// The socket is made non-blocking first, so connect returns at once, and it stays non-blocking for
// later calls.
void TestSocket::StartConnect(const std::string& address, int port)
{
    bool valid = false;
    const sockaddr_in remote = Ipv4(address, port, valid);
    if (!Valid() || !valid)
        return;
#ifdef _WIN32
    u_long nonBlocking = 1;
    ::ioctlsocket(m_handle, FIONBIO, &nonBlocking);
#else
    ::fcntl(m_handle, F_SETFL, ::fcntl(m_handle, F_GETFL) | O_NONBLOCK);
#endif
    ::connect(m_handle, reinterpret_cast<const sockaddr*>(&remote), sizeof remote);
}

// A listening socket counts as readable when a connection is pending, so this can bound the wait
// before Accept.
bool TestSocket::Readable(std::chrono::milliseconds wait) const
{
#ifdef _WIN32
    WSAPOLLFD entry{m_handle, POLLIN, 0};
    return ::WSAPoll(&entry, 1, static_cast<int>(wait.count())) > 0;
#else
    pollfd entry{m_handle, POLLIN, 0};
    return ::poll(&entry, 1, static_cast<int>(wait.count())) > 0;
#endif
}

bool TestSocket::SendAll(std::string_view bytes) const
{
    // send may take only a part: if it takes 4 of 10 bytes, the next turn offers the remaining 6.
    while (!bytes.empty()) {
        const auto sent = ::send(m_handle, bytes.data(), static_cast<int>(bytes.size()), kNoSignal);
        if (sent < 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

long TestSocket::Receive(char* buffer, std::size_t size) const
{
    return static_cast<long>(::recv(m_handle, buffer, static_cast<int>(size), 0));
}

} // namespace vel::test
