#pragma once

#include <cstddef>
#include <functional>

namespace vel::site {

// How far a site command has come: addresses done of all, units that answered HTTP, and
// rows that did not end well.
struct Progress {
    std::size_t done = 0;
    std::size_t total = 0;
    std::size_t found = 0;
    std::size_t failures = 0;
};

// Called after each address or row, one call at a time.
using ProgressReport = std::function<void(const Progress&)>;

} // namespace vel::site
