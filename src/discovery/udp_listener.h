#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "core/discovery_answer.h"

namespace asio {
class io_context;
}

namespace vel::discovery {

// The listening thread of one search: takes every datagram that reaches UDP port 30718,
// skips requests, and hands each answer over as a TCEVELDevice. The hand-over function runs
// on the listening thread and should only pass the record on (the window queues it).
class TCEUDPThrd {
public:
    using Handover = std::function<void(const core::TCEVELDevice&)>;

    // The receive buffer asked for, so that a burst of answers waits in the kernel while the
    // thread is busy.
    static constexpr int kReceiveBufferRequest = 1 << 20;

    // Starts listening at once. Returns when the port is bound (or binding failed), so a
    // request sent afterwards cannot be answered before the listener is there.
    explicit TCEUDPThrd(Handover handover);
    // Stops and joins.
    ~TCEUDPThrd();

    TCEUDPThrd(const TCEUDPThrd&) = delete;
    TCEUDPThrd& operator=(const TCEUDPThrd&) = delete;

    // Asks the run to end; it notices within 10 ms.
    void RequestStop();
    // True once the run has ended.
    [[nodiscard]] bool WaitFor(std::chrono::milliseconds timeout);
    void Join();

    // True when port 30718 could not be bound; the run then ended at once, silently.
    [[nodiscard]] bool BindFailed() const { return m_bindFailed.load(); }
    // The receive buffer the system granted, in bytes for datagrams (Linux reserves as much
    // again for its bookkeeping and caps the request at net.core.rmem_max); 0 when the bind
    // failed.
    [[nodiscard]] int ReceiveBufferGranted() const { return m_receiveBufferGranted.load(); }

private:
    void Execute();
    void Listen();
    void MarkBound();
    void MarkEnded();

    Handover m_handover;
    // Lets RequestStop wake the run at once instead of at the next poll.
    std::unique_ptr<asio::io_context> m_io;
    std::atomic<bool> m_stopRequested{false};
    std::atomic<bool> m_bindFailed{false};
    std::atomic<int> m_receiveBufferGranted{0};
    std::mutex m_stateMutex;
    std::condition_variable m_stateChanged;
    bool m_bound = false;
    bool m_ended = false;
    std::thread m_thread;
};

} // namespace vel::discovery
