#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "settings_list.h"
#include "vel_type.h"
#include "window_fields.h"

// What must hold before a write is built: a write is all or nothing on a unit, and a wrong
// address or mask can cut the unit off the network.
namespace vel::MainUnit {

// Why an edited field cannot be written.
struct EditRefusal {
    std::string field;  // the control's name, as NewMaskEdit
    std::string reason; // what the value must be, or why the field is not written
};

// The check of "Применить" and of every other write built from the window's fields, run on
// the fields as they stand after all edits. An edited field (named by its control) must be
// one the unit's kind writes, and, when the write takes its text, pass the rules behind the
// window's colours: unit address, subnet mask, gateway empty or in the unit's subnet, DNS
// empty or a unit address, and a stream address that reads back as the stream type chosen.
// An edit of the address or the mask re-checks the gateway, an edit of a stream type its
// address, as the window recolours them. nullopt when everything may be written.
[[nodiscard]] std::optional<EditRefusal>
CheckEditedFields(TVelType kind, const WindowFields& fields, std::span<const std::string> edited);

// The first of the unit's network octets (address, mask, gateway) that a read-out did not
// find, nullopt when all twelve were found. A write built from a read-out that lacks one
// would set the unit's address to zeros: no write may be built from it.
[[nodiscard]] std::optional<std::string> FirstMissingNetworkOctet(const SettingsList& readList);

} // namespace vel::MainUnit
