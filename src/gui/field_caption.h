#pragma once

#include <QString>

#include <string_view>

namespace vel::gui {

// The caption beside a field in the main window, without its colon.
[[nodiscard]] QString FieldCaption(std::string_view field);

} // namespace vel::gui
