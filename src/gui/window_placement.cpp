/*
 * Chooses where a fixed-size window opens so that its estimated frame stays inside a screen's
 * available area. MoveOntoScreen picks the screen and adds the allowance to the window's size,
 * PlaceOnScreen converts between window position and frame corner, and PlaceAlong solves one axis
 * at a time.
 */
#include "gui/window_placement.h"

#include <algorithm>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace vel::gui {
namespace {

int PlaceAlong(int designed, int length, int start, int room)
{
    // Tested first because std::clamp needs a lower bound not above its upper one. With start 0
    // and room 1080, a length of 400 moves a designed 900 back to 680.
    if (length >= room)
        return start;
    return std::clamp(designed, start, start + room - length);
}

} // namespace

QPoint PlaceOnScreen(QPoint designed, QSize frame, const QRect& available)
{
    // The frame's top-left corner lies above and left of the window's position.
    const QPoint frameCorner = designed - QPoint(kFrameAllowance.left(), kFrameAllowance.top());
    const QPoint placed(
        PlaceAlong(frameCorner.x(), frame.width(), available.left(), available.width()),
        PlaceAlong(frameCorner.y(), frame.height(), available.top(), available.height()));
    return placed + QPoint(kFrameAllowance.left(), kFrameAllowance.top());
}

void MoveOntoScreen(QWidget& window, QPoint designed)
{
    QScreen* screen = QGuiApplication::screenAt(designed);
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        window.move(designed);
        return;
    }
    const QSize frame = window.size().grownBy(kFrameAllowance);
    window.move(PlaceOnScreen(designed, frame, screen->availableGeometry()));
}

} // namespace vel::gui
