#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "core/vel_type.h"
#include "core/window_fields.h"

namespace vel::core {

// An operator's edit of one window control, applied to the fields as the window would
// hold them afterwards.
using FieldEdit = std::function<void(core::WindowFields&)>;

struct ParsedEdit {
    FieldEdit edit;    // empty when the argument was refused
    std::string error; // why it was refused
};

// Parses "Control=value": a text field takes the text (trimmed where the window trims
// it), VolumeEdit a whole number from 0 to 100, a drop-down list an item index,
// IsIpAddressStatic 0 or 1.
[[nodiscard]] ParsedEdit ParseFieldEdit(std::string_view argument);

} // namespace vel::core

namespace vel::core {

// Every control FIELD=VALUE can name, in the window's order (the terminal box, then the
// central box).
[[nodiscard]] std::span<const std::string_view> FieldNames();

// Whether a control of that name can be edited by FIELD=VALUE.
[[nodiscard]] bool IsFieldName(std::string_view name);

// What the control shows, in the form FIELD=VALUE takes it (a list's item index, "0" or "1"
// for IsIpAddressStatic); empty for a name that is no field.
[[nodiscard]] std::string FieldText(const WindowFields& fields, std::string_view name);

// Whether "Применить" writes the control for a unit of that kind: a terminal unit the
// terminal box, a central unit the central box, any other kind only the central box's
// address fields.
[[nodiscard]] bool KindWritesField(TVelType kind, std::string_view name);

} // namespace vel::core
