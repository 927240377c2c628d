#pragma once
// The texts of the attribute editors: the text of a constant pool index in their edits and the rows
// of their tables; the kinds the ConstantValue chooser offers.

#include <array>
#include <cstdint>
#include <string>

#include "model/constant_pool.h"

namespace vel {

// The text of a constant pool index in an edit: "NULL" for 0; the entry's row text without index
// and kind (a Utf8 entry's text); "#VEL#: error" when there is no entry there or no text.
std::u16string IndexText(const ConstantPool& pool, std::uint16_t index);

// A row of the Exceptions editor: the row text of the Class entry at `index` with its kind;
// "#VEL#: error" for 0 or an index without text.
std::u16string ExceptionRowText(const ConstantPool& pool, std::uint16_t index);

// A row of the InnerClasses and LocalVariableTable editors: the text of the name at `name_index`
// without kind; "NULL" for 0 or an index without text.
std::u16string NameRowText(const ConstantPool& pool, std::uint16_t name_index);

// Flags as the InnerClasses editor shows them: their words in the non-method form.
std::u16string InnerClassFlagsText(std::uint16_t flags);

// The kinds of constant a ConstantValue attribute may name, as its chooser offers them.
inline constexpr std::array<std::uint8_t, 5> kConstantValueTags{kTagInteger, kTagFloat, kTagLong, kTagDouble,
                                                                kTagString};

}  // namespace vel
