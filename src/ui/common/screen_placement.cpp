#include "ui/common/screen_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace vel {

QPoint KeptOnScreen(QPoint at, const QSize& size, const QRect& screen) {
    at.setX(std::max(screen.left(), std::min(at.x(), screen.right() + 1 - size.width())));
    at.setY(std::max(screen.top(), std::min(at.y(), screen.bottom() + 1 - size.height())));
    return at;
}

void PlaceOver(QWidget& window, const QWidget* over) {
    const QScreen* screen = over ? over->screen() : nullptr;
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect available = screen->availableGeometry();
    // The frame of a window that was never shown is not known yet: the size is the client area's.
    window.resize(window.size().boundedTo(available.size()));
    const QRect around = over ? over->frameGeometry() : available;
    const QPoint centred = around.center() - QPoint(window.width() / 2, window.height() / 2);
    window.move(KeptOnScreen(centred, window.frameGeometry().size(), available));
}

}  // namespace vel
