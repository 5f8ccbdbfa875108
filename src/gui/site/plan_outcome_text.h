#pragma once

#include <QString>

#include "site/plan_run.h"

// What the site window says of a plan's rows and refusals, in the window's words.
namespace vel::gui {

// The result cell of a row once the plan has dealt with it.
[[nodiscard]] QString RowOutcomeText(const site::RowOutcome& outcome, const site::PlanRow& row);
// What holds an address a unit was to be moved to.
[[nodiscard]] QString AddressInUseText(const site::AddressHolder& holder);
// Why the plan as a whole wrote nothing.
[[nodiscard]] QString PlanRefusalText(const site::PlanRefusal& refusal);

} // namespace vel::gui
