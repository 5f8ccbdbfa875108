#pragma once

#include <QString>

namespace vel::gui {

// What "О программе" tells: the program, its version and build date, the Qt it runs on, and
// where the device password is kept.
[[nodiscard]] QString AboutText();

} // namespace vel::gui
