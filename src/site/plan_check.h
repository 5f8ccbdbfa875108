#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/field_edit.h"

namespace vel::site {

struct PlanEdit {
    std::string field;
    MainUnit::FieldEdit edit;
};

// One unit's planned settings.
struct PlanRow {
    int row = 0;                 // the row number in the file, the header being row 1
    std::string address;         // dotted decimal without leading zeros
    std::string mac;             // 00:1A:2B:00:00:01 form, or empty when the row gives none
    std::vector<PlanEdit> edits; // in column order
};

struct PlanCheck {
    std::vector<PlanRow> rows; // in file order
    std::string error;         // the first fault, naming the row and column; rows empty then
};

// Checks the whole plan before any unit is contacted: a header whose first column is
// "address", the other columns field names or "mac"; every address valid and on one row
// only; every value one that apply takes for its field.
[[nodiscard]] PlanCheck CheckPlan(std::string_view text);

// A MAC in the form the search lists it (upper-case hex, ":"), from ":" or "-" separated
// hex; empty when the text is no MAC.
[[nodiscard]] std::string NormalizedMac(std::string_view text);

} // namespace vel::site
