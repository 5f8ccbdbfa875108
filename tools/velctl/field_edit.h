#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/window_fields.h"

namespace vel::velctl {

// An operator's edit of one window control, applied to the fields as the window would
// hold them afterwards.
using FieldEdit = std::function<void(MainUnit::WindowFields&)>;

struct ParsedEdit {
    std::string field; // the control's name
    FieldEdit edit;    // empty when the argument was refused
    std::string error; // why it was refused
};

// Parses "Control=value": a text field takes the text (trimmed where the window trims
// it), VolumeEdit a whole number from 0 to 100, a drop-down list an item index,
// IsIpAddressStatic 0 or 1.
[[nodiscard]] ParsedEdit ParseFieldEdit(std::string_view argument);

} // namespace vel::velctl
