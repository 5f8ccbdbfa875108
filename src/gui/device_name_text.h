#pragma once

#include <QString>

#include <string_view>

namespace vel::gui {

// A unit's name as it is shown: the bytes read as UTF-8 when they are valid UTF-8,
// otherwise as Windows-1251, the code page these units are usually named in.
[[nodiscard]] QString DeviceNameText(std::string_view bytes);

} // namespace vel::gui
