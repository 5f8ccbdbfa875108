#pragma once

#include <QString>

#include <string>

#include "core/write_checks.h"

// What the main window says when "Применить" writes nothing, in the window's words.
namespace vel::gui {

// Names the field by its caption in the window and says what it lacks.
[[nodiscard]] QString WriteRefusalText(const core::EditRefusal& refusal);

// The read-out behind the window lacks one of the unit's network octets (named as the page
// names it): a write built from it would set the unit's address to zeros.
[[nodiscard]] QString MissingNetworkOctetText(const std::string& octet);

} // namespace vel::gui
