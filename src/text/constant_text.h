#pragma once
// One line of text for a constant pool entry: the rows of the constant pool list, the choosers of
// the entry editors, the attribute properties, the references list; and the short value of a
// constant that the disassembly shows beside an instruction operand.

#include <cstddef>
#include <optional>
#include <string>

#include "model/constant_pool.h"

namespace vel {

struct ConstantRowFormat {
    bool with_kind = false;  // the kind label ("CONSTANT_Integer") and " : " before the value
    bool hex_index = false;  // the index prefix as "%04X: " instead of "%04d: "
};

// Fills `row` with the entry's row text: "%04X: " or "%04d: " with `row_index` when one is given,
// the kind label and " : " when asked for, and the value part of the entry's kind. False, with
// `row` left as it was, when there is no entry, its kind is unknown or a text it needs cannot be
// found. `row` is the caller's reusable buffer: its storage is kept from call to call, so a list
// filled through one buffer allocates only when a row needs more room than every row before it.
bool ConstantRowText(const ConstantPool& pool, std::u16string& row, std::optional<std::size_t> row_index,
                     const cp_info* entry, ConstantRowFormat format);

// The same row text appended to `out`; false, with nothing appended, when it cannot be made.
bool AppendConstantRowText(std::u16string& out, const ConstantPool& pool, std::optional<std::size_t> row_index,
                           const cp_info* entry, ConstantRowFormat format);

// The row text of the entry at `index`, without index prefix; none when it cannot be made.
std::optional<std::u16string> ConstantEntryText(const ConstantPool& pool, std::size_t index, bool with_kind);

// Appends the value of the constant at `index` as an operand comment: Utf8 and String quoted,
// numbers in decimal, a Class as a type, a member reference as a declaration
// ('void java.io.PrintStream.println(java.lang.String)'), a method handle as its kind and member
// declaration, a MethodType as its descriptor, a Dynamic or InvokeDynamic as a declaration with its
// bootstrap position ('java.lang.String concat(int) [bootstrap 5]'). False, with nothing
// appended, for an index without entry, a NameAndType, Module, Package or unknown entry, or a
// reference whose texts cannot be found or whose descriptor is malformed.
bool AppendConstantValueText(std::u16string& out, const ConstantPool& pool, std::size_t index);
std::optional<std::u16string> ConstantValueText(const ConstantPool& pool, std::size_t index);

}  // namespace vel
