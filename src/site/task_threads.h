#pragma once

#include <cstddef>
#include <functional>

namespace vel::site {

// Runs task(0) to task(count - 1) on threads of its own, at most `jobs` of them, made for this
// call and joined before it returns, at the calling thread's priority; tasks start in index
// order. Before each start mayStart()
// is asked; once it says no, no further task starts, and the tasks already running are waited
// for. Gives how many tasks were started: they are the first ones, by index.
std::size_t RunOnThreads(std::size_t count, int jobs, const std::function<void(std::size_t)>& task,
                         const std::function<bool()>& mayStart);

// Puts the calling thread below the normal priority, for a job that must leave the processor
// to a user interface: the threads RunOnThreads starts from it then run there too. It stays
// there; there is no way back up without privileges.
void LowerThreadPriority();

// The calling thread's priority as LowerThreadPriority sets it, as the system numbers it (on
// Linux the nice value); 0 where priorities are not kept per thread.
[[nodiscard]] int ThreadPriority();

} // namespace vel::site
