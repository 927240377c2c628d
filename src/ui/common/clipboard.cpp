/*
 * Sets the system clipboard's text through Qt; without a clipboard object the call does nothing.
 */
#include "ui/common/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

#include "ui/common/qt_text.h"

namespace vel {

void CopyTextToClipboard(std::u16string_view text) {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(ToQString(text));
}

}  // namespace vel
