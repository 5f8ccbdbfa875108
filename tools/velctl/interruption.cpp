/*
 * Signal handlers only record what arrived in process-wide atomics, and a watcher thread polls
 * these to request the stop or to call onSecond. The counts are never set back, so they outlast an
 * Interruption object.
 */
#include "velctl/interruption.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

#include "velctl/exit_codes.h"

namespace vel::velctl {
namespace {

// What the handlers may touch: lock-free atomics only.
std::atomic<int> g_firstSignal{0};
std::atomic<int> g_signals{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void OnSignal(int signal)
{
    // The exchange succeeds only while the stored value is 0: SIGINT followed by SIGTERM keeps 2,
    // giving exit code 130. Storing before counting means a count of 1 implies a known signal.
    int none = 0;
    g_firstSignal.compare_exchange_strong(none, signal);
    g_signals.fetch_add(1);
}

constexpr int kSignals[] = {
    SIGINT,
    SIGTERM,
#ifdef SIGHUP
    SIGHUP,
#endif
};

} // namespace

// The watcher turns the handlers' counts into a stop request and the second signal's end.
// It looks every few milliseconds: a handler may not wake a thread in a portable way.
struct Interruption::Watcher {
    std::stop_source stop;
    std::function<void(int)> onSecond;
    std::mutex mutex;
    std::condition_variable wake;
    bool done = false;
    std::thread thread;

    void Watch()
    {
        constexpr auto kLook = std::chrono::milliseconds(20);
        std::unique_lock lock(mutex);
        while (!wake.wait_for(lock, kLook, [this] { return done; })) {
            const int count = g_signals.load();
            if (count >= 1)
                stop.request_stop();
            if (count >= 2) {
                // The mutex is released first because the destructor needs it, and onSecond may
                // take its time.
                lock.unlock();
                onSecond(kExitSignalBase + g_firstSignal.load());
                return;
            }
        }
    }
};

Interruption::Interruption(std::function<void(int exitCode)> onSecond)
    : m_watcher(std::make_unique<Watcher>())
{
    // Set before the thread starts, since the watcher reads it without further synchronisation.
    m_watcher->onSecond = std::move(onSecond);
    m_watcher->thread = std::thread(&Watcher::Watch, m_watcher.get());
    for (const int signal : kSignals)
        std::signal(signal, OnSignal);
}

Interruption::~Interruption()
{
    for (const int signal : kSignals)
        std::signal(signal, SIG_DFL);
    {
        // Changing done under the mutex keeps the watcher from missing it between its test and its
        // wait. The join must follow, as the thread uses the Watcher's members.
        const std::lock_guard lock(m_watcher->mutex);
        m_watcher->done = true;
    }
    m_watcher->wake.notify_all();
    m_watcher->thread.join();
}

std::stop_token Interruption::Token() const
{
    return m_watcher->stop.get_token();
}

bool Interruption::Requested() const
{
    return g_signals.load() > 0;
}

int Interruption::ExitCode() const
{
    return kExitSignalBase + g_firstSignal.load();
}

} // namespace vel::velctl
