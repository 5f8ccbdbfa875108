#pragma once

#include <stop_token>

namespace vel::site {

// How a site job is stopped. After noNewUnits no unit is started and the ones under way
// finish; cutReads also ends their reads at once. A write under way always finishes: cut
// short, nobody would know what the unit took.
struct StopRequests {
    std::stop_token noNewUnits;
    std::stop_token cutReads;
};

} // namespace vel::site
