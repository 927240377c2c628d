#pragma once
// The names of the edit commands, as the Edit menu and the history show them ("Undo Delete field
// count"). Methods are named by their row in the member lists ("run()", "abbreviate(String, int)"),
// fields by their name, constant indexes by four hexadecimal digits.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vel {

// --- The Code editor, the restore run and the decrypters ---------------------------------------
// `owner` says whose code it is: "method run()" (the method as the member list shows it), "field
// count" or "class".

// "Change max stack of method run()" / "Change max locals of method run()".
std::u16string ChangeMaxValueName(bool stack, std::u16string_view owner);

enum class ExceptionTableEdit { kEdit, kAdd, kDelete, kMoveUp, kMoveDown };

// "Edit exception handler 2 of method run()", "Add exception handler to method run()", "Delete
// exception handler 2 of method run()", "Move exception handler 2 of method run() up": `position`
// counts the table's entries from 0 and is shown counted from 1; an add names none.
std::u16string ExceptionTableEditName(ExceptionTableEdit edit, std::size_t position, std::u16string_view owner);

// "Patch code of method run() at 0x0012".
std::u16string PatchCodeName(std::u16string_view owner, std::uint16_t offset);

// "Delete LineNumberTable from the code of method run()": an attribute of a Code attribute's own
// list.
std::u16string DeleteCodeAttributeName(std::u16string_view attribute, std::u16string_view owner);

// "Restore debug info".
std::u16string RestoreDebugInfoName();

// "Decrypt string 0042" for one constant, "Decrypt 12 strings" for more.
std::u16string DecryptStringsName(std::span<const std::uint16_t> indexes);

}  // namespace vel
