#pragma once
// The rows of a drop-down list that chooses a constant pool index: one row per entry of the kinds
// the list accepts, in pool order, an optional "NULL" row for index 0 first, and a row for the
// current value when none of those stands for it (0 where there is no "NULL" row, an entry of
// another kind, an index past the pool), so that saving without a change stores the same value.
// The rows hold indexes only; their texts are made when the list paints them.

#include <cstdint>
#include <string>
#include <vector>

#include "model/constant_pool.h"

namespace vel {

// Chooser row texts are cut to this many characters, so that a list of 65,535 rows stays quick.
inline constexpr std::size_t kChooserRowLimit = 160;

struct ChooserQuery {
    std::vector<std::uint8_t> tags;  // the kinds the list offers
    bool null_row = false;                     // a first row "NULL" for index 0
    std::uint16_t current = 0;                 // the value whose row is selected
    bool keep_current = true;                  // false: no row of its own for the current value
};

struct ChooserRows {
    std::vector<std::uint16_t> indexes;  // the constant pool index of each row
    int selected = 0;                    // the row of the current value; -1 for no rows
};

ChooserRows MakeChooserRows(const ConstantPool& pool, const ChooserQuery& query);

// The text of a row for `index`: "NULL" for 0, the entry's row text with its kind label and index
// prefix ("%04X: " with `hex_index`, else "%04d: "), or the index prefix and "##ERROR##" for an
// index whose row cannot be made; cut to kChooserRowLimit characters. `row` is reused.
void ChooserRowText(const ConstantPool& pool, std::uint16_t index, bool hex_index, std::u16string& row);

}  // namespace vel
