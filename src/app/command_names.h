#pragma once
// The names of the commands in the edit history ("Delete field count", "Change access flags of
// method run()") and the lines that tell about them. What a command acts on is said as the pages
// show it: a method as its member row ("run()", "abbreviate(String, int)"), a field by its name, a
// constant by its index in 4 hexadecimal digits.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "model/class_file.h"

namespace vel {

// ---- Edits of the class structure: constants, header, interfaces, members, attributes ----

// "method run()" or "field count".
std::u16string MemberWhat(const ConstantPool& pool, const field_info& member, bool method);
// "constant 0042".
std::u16string ConstantWhat(std::uint16_t index);
// "interface java/lang/Runnable".
std::u16string InterfaceWhat(const ConstantPool& pool, std::uint16_t class_index);
// Whose attribute list `list` is: "class", "field count", "method run()", or "the code of method
// run()" for the list of a Code attribute; "class" when the class does not hold it.
std::u16string AttributeListOwnerWhat(const CClassFile& klass, const AttributeList& list);
// "attribute SourceFile of class", the owner being that of the list that holds the attribute.
std::u16string AttributeWhat(const CClassFile& klass, const attribute_info& attribute);

std::u16string AddName(std::u16string_view what);     // "Add field count"
std::u16string EditName(std::u16string_view what);    // "Edit constant 0042"
std::u16string DeleteName(std::u16string_view what);  // "Delete field count"
std::u16string RenameName(std::u16string_view what);  // "Rename method run()"
// "Change super class", "Change access flags of class".
std::u16string ChangeName(std::u16string_view what);
std::u16string ChangeFlagsName(std::u16string_view owner);       // "Change access flags of method run()"
std::u16string ChangeDescriptorName(std::u16string_view owner);  // "Change descriptor of method run()"
// "Add attribute Signature to method run()".
std::u16string AddAttributeName(std::u16string_view kind, std::u16string_view owner);

// The status line after a delete: "Deleted field count. Ctrl+Z undoes it."
std::u16string DeletedMessage(std::u16string_view what);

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

enum class InstructionEdit { kInsert, kReplace, kDelete };

// "Insert instruction in method run() at 0x0012", "Replace instruction of method run() at 0x0012",
// "Delete instruction of method run() at 0x0012": the offset of the instruction chosen.
std::u16string InstructionEditName(InstructionEdit edit, std::u16string_view owner, std::uint16_t offset);

// "Delete LineNumberTable from the code of method run()": an attribute of a Code attribute's own
// list.
std::u16string DeleteCodeAttributeName(std::u16string_view attribute, std::u16string_view owner);

// "Restore debug info".
std::u16string RestoreDebugInfoName();

// "Decrypt string 0042" for one constant, "Decrypt 12 strings" for more.
std::u16string DecryptStringsName(std::span<const std::uint16_t> indexes);

}  // namespace vel
