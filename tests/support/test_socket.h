#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The few socket calls the test servers make, on POSIX sockets and on Winsock alike.
namespace vel::test {

class TestSocket {
public:
#ifdef _WIN32
    using Handle = std::uintptr_t; // SOCKET
#else
    using Handle = int;
#endif

    // A TCP socket; invalid when the system has none to give.
    [[nodiscard]] static TestSocket Tcp();

    TestSocket() = default;
    ~TestSocket();
    TestSocket(TestSocket&& other) noexcept;
    TestSocket& operator=(TestSocket&& other) noexcept;
    TestSocket(const TestSocket&) = delete;
    TestSocket& operator=(const TestSocket&) = delete;

    [[nodiscard]] bool Valid() const;
    // Binds to the IPv4 address and port, then listens with this backlog.
    [[nodiscard]] bool Listen(const std::string& address, int port, int backlog);
    // The next connection waiting on a listening socket; invalid when none.
    [[nodiscard]] TestSocket Accept() const;
    // Starts a connection without waiting for it to be accepted.
    void StartConnect(const std::string& address, int port);
    // True when a read would not block, waiting at most wait.
    [[nodiscard]] bool Readable(std::chrono::milliseconds wait) const;
    // Sends every byte; false once the peer is gone (never a signal).
    [[nodiscard]] bool SendAll(std::string_view bytes) const;
    // Bytes received, 0 at the peer's end, below 0 on an error.
    [[nodiscard]] long Receive(char* buffer, std::size_t size) const;

private:
    explicit TestSocket(Handle handle) : m_handle(handle) {}
    void Close();

    Handle m_handle = kNone;
#ifdef _WIN32
    static constexpr Handle kNone = ~Handle{0}; // INVALID_SOCKET
#else
    static constexpr Handle kNone = -1;
#endif
};

} // namespace vel::test
