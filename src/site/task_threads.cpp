#include "site/task_threads.h"

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

namespace vel::site {

std::size_t RunOnThreads(std::size_t count, int jobs, const std::function<void(std::size_t)>& task,
                         const std::function<bool()>& mayStart)
{
    std::mutex mutex;
    std::size_t next = 0;
    bool stopped = false;
    const auto work = [&] {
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
