#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/settings_list.h"
#include "core/vel_type.h"
#include "core/window_fields.h"

// What must hold before a write is built: a write is all or nothing on a unit, and a wrong
// address or mask can cut the unit off the network.
namespace vel::core {

// What is wrong with a field, for a caller that words it itself.
enum class FieldProblem {
    NotWrittenByKind,     // the unit's kind has no such field
    NoAddress,            // no valid address (or a value that is none at all)
    NotAMask,             // an address, but no subnet mask
    GatewayOutsideSubnet, // an address outside the unit's subnet
    WrongStreamAddress,   // an address or URL that does not fit the stream type chosen
    NotLatinText,         // a name or location with other characters than the unit takes
};

// Why a field cannot be written.
struct EditRefusal {
    std::string field; // the control's name, as NewMaskEdit
    FieldProblem problem;
    std::string reason; // what the value must be, or why the field is not written
};

// The rules behind the window's colours: unit address, subnet mask, gateway empty or in the
// unit's subnet, DNS empty or a unit address, a stream address that reads back as the
// stream type chosen; a name and location in Latin letters, digits and the few signs the
// unit takes (for named edits only when edited: a unit's own name is written back as it came). Only
// the fields the write takes text from in the state the fields are in are checked (automatic
// addressing writes zeros, a unicast stream no address).

// The check of "Применить": every field the unit's kind writes, in the window's order.
// nullopt when everything may be written.
[[nodiscard]] std::optional<EditRefusal> FirstUnwritableField(TVelType kind,
                                                              const WindowFields& fields);

// The check of a write built from a read-out and named edits (FIELD=VALUE), run on the
// fields as they stand after all edits. An edited field must be one the unit's kind writes
// and pass the rules; an edit of the address or the mask re-checks the gateway, an edit of a
// stream type its address, as the window recolours them. Unedited fields are written as
// the unit gave them. nullopt when everything may be written.
[[nodiscard]] std::optional<EditRefusal>
CheckEditedFields(TVelType kind, const WindowFields& fields, std::span<const std::string> edited);

// The first of the unit's network octets (address, mask, gateway) that a read-out did not
// find, nullopt when all twelve were found. A write built from a read-out that lacks one
// would set the unit's address to zeros: no write may be built from it.
[[nodiscard]] std::optional<std::string> FirstMissingNetworkOctet(const SettingsList& readList);

} // namespace vel::core
