#pragma once
// The texts of the attribute editors: the text of a constant pool index in their edits, the rows of
// their tables, and the rows of the ConstantValue chooser.

#include <cstdint>
#include <string>
#include <vector>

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

// One row of a chooser: the index it stands for and its text.
struct ChooserRow {
    std::uint16_t index;
    std::u16string text;
};

struct ChooserRows {
    std::vector<ChooserRow> rows;
    std::size_t selected = 0;
};

// The rows of the ConstantValue chooser: "NULL" for 0, then every Integer, Float, Long, Double and
// String entry in pool order ("%04d: " or, with `hex_index`, "%04X: ", the kind and the value). The
// row of `current` is selected. A current value that has no row (an entry of another kind, an
// empty slot, an index beyond the pool) gets one in index order, so that saving without a change
// keeps it.
ChooserRows ConstantValueChooserRows(const ConstantPool& pool, std::uint16_t current, bool hex_index);

}  // namespace vel
