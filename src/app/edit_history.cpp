/*
 * Builds the menu, status and history texts from the document's state on each call and keeps
 * nothing itself. History rows are states, not commands, so there is one row more than there are
 * commands.
 */
#include "app/edit_history.h"

#include "base/paths.h"

namespace vel {
namespace {

std::u16string WithName(std::u16string verb, const std::u16string& name) {
    if (!name.empty()) verb += u" " + name;
    return verb;
}

}  // namespace

std::u16string UndoMenuText(const Document& document) { return WithName(u"Undo", document.UndoName()); }

std::u16string RedoMenuText(const Document& document) { return WithName(u"Redo", document.RedoName()); }

// Three commands give four rows, 0 to 3; without a class there is not even row 0.
std::size_t HistoryRowCount(const Document& document) { return document.Class() ? document.CommandCount() + 1 : 0; }

std::u16string HistoryRowText(const Document& document, std::size_t row) {
    // Row N shows command N - 1, and the bound is checked first because CommandName indexes
    // without a check.
    if (row > 0) return row <= document.CommandCount() ? document.CommandName(row - 1) : std::u16string();
    if (!document.KeepsLoadedState()) return u"Earlier edits";
    const CClassFile* file = document.Class();
    return file ? u"Opened " + DisplayPath(file->FileName().filename()) : std::u16string();
}

std::u16string UndoneStatusText(const std::u16string& command_name) { return u"Undone: " + command_name; }

std::u16string RedoneStatusText(const std::u16string& command_name) { return u"Redone: " + command_name; }

}  // namespace vel
