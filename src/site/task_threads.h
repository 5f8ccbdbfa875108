#pragma once

#include <cstddef>
#include <functional>

namespace vel::site {

// Runs task(0) to task(count - 1) on threads of its own, at most `jobs` of them, made for this
// call and joined before it returns; tasks start in index order. Before each start mayStart()
// is asked; once it says no, no further task starts, and the tasks already running are waited
// for. Gives how many tasks were started: they are the first ones, by index.
std::size_t RunOnThreads(std::size_t count, int jobs, const std::function<void(std::size_t)>& task,
                         const std::function<bool()>& mayStart);

} // namespace vel::site
