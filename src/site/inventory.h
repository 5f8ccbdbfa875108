#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/device_result.h"
#include "core/discovery_answer.h"
#include "core/settings_list.h"
#include "site/job_defaults.h"
#include "site/progress.h"
#include "site/stop_requests.h"
#include "site/targets.h"

namespace vel::site {

struct InventoryRow {
    std::uint32_t address = 0;
    bool named = false;                         // given on its own, so always listed
    std::optional<core::TCEVELDevice> identity; // the search's answer for the address, if any
    core::DeviceResult result = core::DeviceResult::Ok;
    bool interrupted = false;    // a stop request cut the read
    std::string message;         // the operator's message of a failure
    core::SettingsList settings; // the 63 lines when result is 0
};

// Whether the row belongs in the table: a named address always, a swept or searched one only
// when a unit answered HTTP there.
[[nodiscard]] bool IsListed(const InventoryRow& row);

// Identities by address text, the first answer of each address.
[[nodiscard]] std::map<std::string, core::TCEVELDevice>
IdentitiesByAddress(const std::vector<core::TCEVELDevice>& units);

struct InventoryRequest {
    Targets targets;
    std::map<std::string, core::TCEVELDevice> identities; // the search's units, when it ran
    int jobs = kInventoryJobs;
    std::string password;
};

// Reads every target unit, at most `jobs` at once. onRow gets every row, listed or not, in
// ascending address order as soon as the rows before it are done, so only the rows waiting
// for an earlier one are held. onRow and progress are called one at a time, from the job's
// threads, while the job holds its lock: they must not call back into it. After a stop
// request no unit is started; the rows of the units under way still come.
void ReadInventory(const InventoryRequest& request, const StopRequests& stop,
                   const std::function<void(const InventoryRow&)>& onRow,
                   const ProgressReport& progress);

// address,mac,type,version,name,result,message, the window's fields under apply's FIELD
// names, then the 63 names of the read-out's list.
[[nodiscard]] std::vector<std::string> InventoryHeader();
inline constexpr std::string_view kResultColumn = "result";
inline constexpr std::string_view kMessageColumn = "message";
// Where the column of that name stands in a record.
[[nodiscard]] std::size_t InventoryColumn(std::string_view name);
// A row's cells: the fields as the window shows them after the fill (those of the unit's
// kind; the others empty), every cell made inert for a spreadsheet.
[[nodiscard]] std::vector<std::string> InventoryRecord(const InventoryRow& row);

} // namespace vel::site
