#pragma once
// Keys that several windows give the same meaning.

#include <QKeyEvent>

namespace vel {

// Return or the keypad's Enter.
inline bool IsEnterKey(const QKeyEvent& event) { return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter; }

}  // namespace vel
