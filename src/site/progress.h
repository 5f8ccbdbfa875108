#pragma once

#include <cstddef>
#include <functional>

namespace vel::site {

// How far a site job has come: units done of all in the current step, units that answered
// HTTP, and units that did not end well.
struct Progress {
    enum class Step { Reading, Writing };
    Step step = Step::Reading;
    std::size_t done = 0;
    std::size_t total = 0;
    std::size_t found = 0;
    std::size_t failures = 0;
};

// Called after each unit, one call at a time, from the job's threads.
using ProgressReport = std::function<void(const Progress&)>;

} // namespace vel::site
