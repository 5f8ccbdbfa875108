#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <utility>

namespace vel::discoverunit {

// Hands records from a worker thread to a consumer thread synchronously: the worker's
// Deliver returns only after the consumer has run its handler on the record, or after
// Cancel. The consumer is told by the wake-up function (called on the worker thread,
// outside any lock) and then calls ServePending on its own thread.
template <typename T> class BlockingHandover {
public:
    explicit BlockingHandover(std::function<void()> wake) : m_wake(std::move(wake)) {}

    BlockingHandover(const BlockingHandover&) = delete;
    BlockingHandover& operator=(const BlockingHandover&) = delete;

    // Worker side. True when the record was served, false when the hand-over was cancelled.
    bool Deliver(T record)
    {
        std::uint64_t ticket = 0;
        {
            std::lock_guard lock(m_mutex);
            if (m_cancelled)
                return false;
            ticket = m_nextTicket++;
            m_queue.emplace_back(ticket, std::move(record));
        }
        m_wake();
        std::unique_lock lock(m_mutex);
        m_served.wait(lock, [&] { return m_cancelled || m_servedUpTo > ticket; });
        return m_servedUpTo > ticket;
    }

    // Consumer side: runs handler on every queued record, in order, on the calling thread.
    // Gives the number of records served.
    template <typename Handler> std::size_t ServePending(Handler&& handler)
    {
        std::deque<std::pair<std::uint64_t, T>> batch;
        {
            std::lock_guard lock(m_mutex);
            batch.swap(m_queue);
        }
        for (auto& [ticket, record] : batch) {
            // The worker is released even when the handler throws.
            const ServedMark mark(*this, ticket);
            handler(std::as_const(record));
        }
        return batch.size();
    }

    // Releases every waiting Deliver and makes later ones return at once; queued records
    // are dropped. For shutdown, when no consumer will serve any more.
    void Cancel()
    {
        {
            std::lock_guard lock(m_mutex);
            m_cancelled = true;
            m_queue.clear();
        }
        m_served.notify_all();
    }

private:
    class ServedMark {
    public:
        ServedMark(BlockingHandover& owner, std::uint64_t ticket) : m_owner(owner), m_ticket(ticket)
        {
        }
        ~ServedMark()
        {
            {
                std::lock_guard lock(m_owner.m_mutex);
                m_owner.m_servedUpTo = m_ticket + 1;
            }
            m_owner.m_served.notify_all();
        }
        ServedMark(const ServedMark&) = delete;
        ServedMark& operator=(const ServedMark&) = delete;

    private:
        BlockingHandover& m_owner;
        std::uint64_t m_ticket;
    };

    std::function<void()> m_wake;
    std::mutex m_mutex;
    std::condition_variable m_served;
    std::deque<std::pair<std::uint64_t, T>> m_queue;
    std::uint64_t m_nextTicket = 0;
    std::uint64_t m_servedUpTo = 0;
    bool m_cancelled = false;
};

} // namespace vel::discoverunit
