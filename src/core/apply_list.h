#pragma once

#include <string_view>

#include "core/settings_list.h"
#include "core/vel_type.h"
#include "core/window_fields.h"

// The list "Применить" writes to a unit, built from the window's fields.
namespace vel::core {

// The lines in the order they are sent. Terminal units get the terminal box's fields;
// every other kind gets the central box's addresses, and only a central unit its stream
// settings. Raises AddressError when an address field that is written holds a malformed
// dotted quad; a field without any dotted quad is written as four "0" octets.
[[nodiscard]] SettingsList BuildApplyList(TVelType kind, const WindowFields& fields,
                                          std::string_view devicePassword);

// Whether the apply list line of that name carries the device password.
[[nodiscard]] bool CarriesDevicePassword(std::string_view name);

} // namespace vel::core
