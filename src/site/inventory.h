#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/discovery_answer.h"
#include "core/settings_list.h"
#include "progress.h"
#include "targets.h"

namespace vel::site {

struct InventoryRow {
    std::uint32_t address = 0;
    bool named = false;                   // given on its own, so always listed
    std::optional<TCEVELDevice> identity; // the search's answer for the address, if any
    int result = 0;                       // the exit code velctl read gives for the unit
    std::string message;                  // the operator's message of a failure
    SettingsList settings;                // the 63 lines when result is 0
};

// Whether the row belongs in the table: a named address always, a swept or searched one only
// when a unit answered HTTP there.
[[nodiscard]] bool IsListed(const InventoryRow& row);

// Identities by address text, the first answer of each address.
[[nodiscard]] std::map<std::string, TCEVELDevice>
IdentitiesByAddress(const std::vector<TCEVELDevice>& units);

struct InventoryRequest {
    Targets targets;
    std::map<std::string, TCEVELDevice> identities; // the search's units, when it ran
    int jobs = 64;
    std::string password;
};

// Reads every target unit, at most `jobs` at once. onRow gets every row, listed or not, in
// ascending address order as soon as the rows before it are done (one call at a time), so
// only the rows waiting for an earlier one are held.
void ReadInventory(const InventoryRequest& request,
                   const std::function<void(const InventoryRow&)>& onRow,
                   const ProgressReport& progress);

// address,mac,type,version,name,result,message and the 63 names of the read-out's list.
[[nodiscard]] std::vector<std::string> InventoryHeader();
[[nodiscard]] std::vector<std::string> InventoryRecord(const InventoryRow& row);

} // namespace vel::site
