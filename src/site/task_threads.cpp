#include "site/task_threads.h"

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#elif defined(__linux__)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace vel::site {
namespace {

#ifdef __linux__
// Between normal (0) and the lowest (19): a busy processor still gives such threads their turn.
constexpr int kLowerNice = 10;

id_t ThisThread()
{
    return static_cast<id_t>(syscall(SYS_gettid));
}
#endif

} // namespace

void LowerThreadPriority()
{
#ifdef _WIN32
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
#elif defined(__linux__)
    // The nice value belongs to the thread, and the threads it starts take it over.
    setpriority(PRIO_PROCESS, ThisThread(), kLowerNice);
#endif
}

int ThreadPriority()
{
#ifdef _WIN32
    return GetThreadPriority(GetCurrentThread());
#elif defined(__linux__)
    return getpriority(PRIO_PROCESS, ThisThread());
#else
    return 0;
#endif
}

std::size_t RunOnThreads(std::size_t count, int jobs, const std::function<void(std::size_t)>& task,
                         const std::function<bool()>& mayStart)
{
    std::mutex mutex;
    std::size_t next = 0;
    bool stopped = false;
#ifdef _WIN32
    // Windows starts every thread at the normal priority.
    const int priority = ThreadPriority();
#endif
    const auto work = [&] {
#ifdef _WIN32
        SetThreadPriority(GetCurrentThread(), priority);
#endif
        for (;;) {
            std::size_t index = 0;
            {
                const std::lock_guard lock(mutex);
                if (stopped || next >= count)
                    return;
                if (!mayStart()) {
                    stopped = true;
                    return;
                }
                index = next++;
            }
            task(index);
        }
    };
    const std::size_t threads = std::min<std::size_t>(count, std::max(jobs, 1));
    {
        std::vector<std::jthread> workers;
        workers.reserve(threads);
        for (std::size_t i = 0; i < threads; ++i)
            workers.emplace_back(work);
    }
    return next;
}

} // namespace vel::site
