#pragma once

#include <atomic>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "plan_check.h"
#include "progress.h"

namespace vel::site {

// Results of a plan row beyond the device result codes and the read-out's 5.
inline constexpr int kResultKindMismatch = 7;
inline constexpr int kResultMacMismatch = 8;
inline constexpr int kResultNotStarted = 130;

struct PlanRequest {
    bool dryRun = false;
    int jobs = 8;
    std::string password;
    // The MACs that answered each address in the search; the search runs only when a row
    // gives a MAC.
    std::map<std::string, std::vector<std::string>> answered;
};

struct PlanOutcome {
    int result = kResultNotStarted;
    std::string message = "not started";
    std::string verified = "-"; // "yes", "no", or "-" when not written or the unit moved
};

// Runs every row, at most `jobs` at once: read, fill, edit, write (not in a dry run), read
// again and compare the edited fields. Once `interrupted` is set no further row starts;
// the rows under way finish. Outcomes are in row order.
[[nodiscard]] std::vector<PlanOutcome> RunPlan(const std::vector<PlanRow>& rows,
                                               const PlanRequest& request,
                                               const std::atomic<bool>& interrupted,
                                               const ProgressReport& progress);

} // namespace vel::site
