#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "core/device_result.h"
#include "core/discovery_answer.h"
#include "site/address_check.h"
#include "site/job_defaults.h"
#include "site/plan_file.h"
#include "site/progress.h"
#include "site/stop_requests.h"

namespace vel::site {

struct PlanRequest {
    bool dryRun = false;
    int jobs = kPlanJobs;
    std::string password;
    // The units that answered the search, by address. The search runs only when a row gives
    // a MAC or what the search reports (type, version, name).
    std::map<std::string, std::vector<core::TCEVELDevice>> answered;
    // Units outside the plan that the caller knows, by address, in the caller's words: no row
    // may move a unit onto one of them.
    std::map<std::uint32_t, std::string> otherUnits;
    // Moves onto an address that a unit answered the search on, or that answers the probe,
    // are written all the same.
    bool allowAddressInUse = false;
};

// What became of a row.
enum class RowStatus {
    NotStarted,       // a stop request came before the row's unit was read
    Unchanged,        // the unit already shows every cell of the row: nothing written
    WouldWrite,       // a dry run: the row would be written
    Written,          // the unit took the write
    ReadFailed,       // the unit could not be read (device, detail)
    UnusableSettings, // the unit's settings hold what the window cannot take (detail)
    KindMismatch,     // the row edits fields the unit's kind does not take (fields, unitKind)
    MacMismatch,      // the address is not answered by the row's MAC alone (answeredBy)
    WriteFailed,      // the write failed (device, detail)
    Interrupted,      // a stop request cut the row's read
};

// Whether the written unit shows what was written, read again.
enum class Verification {
    NotChecked, // not written, or the unit moves to another address
    Shown,
    NotShown,       // fields: the edited fields the unit shows otherwise
    ReadBackFailed, // device, detail
};

struct RowOutcome {
    RowStatus status = RowStatus::NotStarted;
    core::DeviceResult device = core::DeviceResult::Ok;
    std::string detail;                   // the unit's or the fill's message, for the operator
    std::vector<std::string> fields;      // see RowStatus::KindMismatch, Verification::NotShown
    std::vector<std::string> answeredBy;  // see RowStatus::MacMismatch
    std::string unitKind;                 // the unit's kind marker (VELTN, VELGL, VELUNK)
    std::optional<std::uint32_t> movesTo; // written or would write: the unit's new address
    int httpStatus = 0;                   // the unit's answer to the write
    Verification verified = Verification::NotChecked;
};

// Whether the row ended as asked: unchanged, a dry run's, or written and not seen to differ (a
// unit that moved, or whose read-back a stop request cut, cannot be read back here).
[[nodiscard]] bool RowEndedWell(const RowOutcome& outcome);

// A cell that stops the whole plan: an edit the window's rules refuse, two units sent to one
// address, a unit sent to an address in use, or a cell that plan cannot write changed.
struct PlanRefusal {
    int line = 0;
    std::string column;
    std::string reason;
    // Set when the address the row moves its unit to is in use: what holds it.
    std::optional<AddressHolder> addressInUse;
};

struct PlanResult {
    std::vector<PlanRefusal> refusals; // not empty: nothing was written
    std::vector<RowOutcome> outcomes;  // in row order
    bool echoUnavailable = false;      // the probe of the new addresses asked by TCP only
};

// onRow is called once for each row with its final outcome, as soon as it is known, in any order;
// never for a plan that is refused. Calls come one at a time, from the engine's threads
// or the caller's, while the engine holds its lock: the callee must not call back into the
// engine and should only copy or print what it gets.
using RowReport = std::function<void(std::size_t index, const RowOutcome& outcome)>;

struct PlanCallbacks {
    RowReport onRow;
    // A row's write is about to start (same rules as onRow).
    std::function<void(std::size_t index)> onWriteStarted;
    ProgressReport progress;
};

// Runs the plan in two steps. First it reads every row's unit (at most `jobs` at once) and
// works out the row's edits: the cells that differ from what the window shows after the
// fill. It checks each edit by the window's rules and the site as a whole (no two rows move
// units onto one address, or onto the address of another row's unit), then, unless the request
// allows it, that no unit moves onto an address in use: one the search answered on, one of the
// caller's other units, or one that answers `probe` (asked for all moves at once). Only when
// nothing is refused does the second step start (not in a dry run): it writes each row that changes
// something and reads it back, at most `jobs` at once. Rows whose unit could not be read,
// whose kind or MAC do not fit, are reported and not written. After a stop request no unit is
// started; rows that never started are reported NotStarted at the end.
[[nodiscard]] PlanResult RunPlan(const std::vector<PlanRow>& rows, const PlanRequest& request,
                                 AddressProbe& probe, const StopRequests& stop,
                                 const PlanCallbacks& callbacks);

} // namespace vel::site
