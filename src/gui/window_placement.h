#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace vel::gui {

// What a desktop adds around a fixed window (title bar and borders), in the window's own
// pixels, counted before the window is shown, when its real frame is not known yet.
inline constexpr QMargins kFrameAllowance{8, 31, 8, 8};

// Where a window whose frame (title bar and borders included) has `frame` size goes: at
// `designed` when the whole frame fits into the screen's `available` area there, else the
// nearest place inside it (its top-left corner where the frame is larger than the area).
[[nodiscard]] QPoint PlaceOnScreen(QPoint designed, QSize frame, const QRect& available);

// Moves `window` to its designed place, or onto the screen there when it would be cut.
void MoveOntoScreen(QWidget& window, QPoint designed);

} // namespace vel::gui
