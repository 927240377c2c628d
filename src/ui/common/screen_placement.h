#pragma once
// Where top-level windows open: always wholly on the screen, whatever the window manager or the
// window they belong to would do.

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace vel {

// The top-left corner that keeps a window of `size` at `at` inside `screen`, moved left and up as
// far as needed (and right and down when it would start before the screen).
QPoint KeptOnScreen(QPoint at, const QSize& size, const QRect& screen);

// Shrinks `window` to fit the available area of the screen of `over` (or of the primary screen
// without it) and moves it so that it is centred over `over`, kept inside that area.
void PlaceOver(QWidget& window, const QWidget* over);

}  // namespace vel
