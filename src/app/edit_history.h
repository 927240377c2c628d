#pragma once
// The texts of the Edit menu and of the undo history view, from the document's history.

#include <cstddef>
#include <string>

#include "app/document.h"

namespace vel {

// "Undo Delete field count" / "Redo Delete field count"; plain "Undo" / "Redo" when there is
// nothing to take back or do again.
std::u16string UndoMenuText(const Document& document);
std::u16string RedoMenuText(const Document& document);

// The history view shows one row per state: row 0 is the class before the first kept command,
// row N the class after command N.
std::size_t HistoryRowCount(const Document& document);
// Row 0 is "Opened <file name>", or "Earlier edits" once the oldest commands were dropped; the
// other rows are the names of the commands.
std::u16string HistoryRowText(const Document& document, std::size_t row);

// "Undone: Delete field count" / "Redone: Delete field count", for the status bar.
std::u16string UndoneStatusText(const std::u16string& command_name);
std::u16string RedoneStatusText(const std::u16string& command_name);

}  // namespace vel
