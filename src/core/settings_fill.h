#pragma once

#include <string>

#include "core/settings_list.h"
#include "core/window_fields.h"

// The window's fields filled from the settings read from a unit.
namespace vel::core {

// The side file "tst": every line of the read list ended by CR LF.
[[nodiscard]] std::string TstFileContent(const SettingsList& readList);

// Fills both group boxes' fields from the read list, step by step in place. Raises
// AddressError for an address or gateway (or the shown stream slot's address) holding a
// malformed dotted quad, and IntegerConversionError for a bit rate that is not a number;
// the fields set before the error keep their new values, the later ones their old.
// An empty S800 is replaced in the read list by S700, which the list keeps. The terminal
// box's fields whose change rule trims (addresses, name, location) get their text trimmed
// byte for byte, as the window shows them once the rule has run: the window and velctl
// write the same bytes, and a value that is not UTF-8 keeps its bytes.
void FillFields(SettingsList& readList, WindowFields& fields);

} // namespace vel::core
