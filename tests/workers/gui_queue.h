#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// Stands in for the GUI thread's event queue: workers post steps, the test thread serves them.
class GuiQueue {
public:
    void Post(std::function<void()> step)
    {
        {
            std::lock_guard lock(m_mutex);
            m_steps.push_back(std::move(step));
        }
        m_posted.notify_all();
    }

    // Serves steps until done() holds or the time is up; false on time-out.
    bool ServeUntil(const std::function<bool()>& done,
                    std::chrono::milliseconds limit = std::chrono::seconds(5))
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::unique_lock lock(m_mutex);
            // A short slice: done() may turn true without anything being posted.
            if (!m_posted.wait_for(lock, std::chrono::milliseconds(2),
                                   [&] { return !m_steps.empty(); }))
                continue;
            std::function<void()> step = std::move(m_steps.front());
            m_steps.pop_front();
            lock.unlock();
            step();
        }
        return true;
    }

    // Waits, without serving, until a step is queued; false on time-out.
    bool WaitForPosted(std::chrono::milliseconds limit = std::chrono::seconds(5))
    {
        std::unique_lock lock(m_mutex);
        return m_posted.wait_for(lock, limit, [&] { return !m_steps.empty(); });
    }

    // Serves what is queued now.
    void ServePending()
    {
        std::deque<std::function<void()>> steps;
        {
            std::lock_guard lock(m_mutex);
            steps.swap(m_steps);
        }
        for (auto& step : steps)
            step();
    }

    // Drops what is queued, as an event queue does for a destroyed receiver.
    void Drop()
    {
        std::lock_guard lock(m_mutex);
        m_steps.clear();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_posted;
    std::deque<std::function<void()>> m_steps;
};
