#pragma once

#include <string>

#include "site/csv.h"
#include "site/plan_run.h"

namespace vel::velctl {

// A plan row's line of the table: address, result (apply's exit code for the row), message,
// verified (yes, no, or - when not written or the unit moved).
[[nodiscard]] site::CsvRecord PlanTableRecord(const site::PlanRow& row,
                                              const site::RowOutcome& outcome);

// The line of a row that was being written when a second signal ended the command.
[[nodiscard]] site::CsvRecord InterruptedWriteRecord(const std::string& address);

} // namespace vel::velctl
