/*
 * Builds the index list behind a constant drop-down and, as a separate step, the text of a single
 * row. MakeChooserRows collects indexes in ascending order and relies on that order to find or
 * insert the current value by binary search. ChooserRowText falls back to an error text, so even a
 * row inserted for an unusable index has something to show.
 */
#include "text/constant_chooser.h"

#include <algorithm>

#include "text/constant_text.h"
#include "text/number_format.h"

namespace vel {

namespace {

bool Offered(const cp_info* entry, const std::vector<std::uint8_t>& tags) {
    return entry && std::find(tags.begin(), tags.end(), entry->tag()) != tags.end();
}

}  // namespace

ChooserRows MakeChooserRows(const ConstantPool& pool, const ChooserQuery& query) {
    ChooserRows rows;
    // Indexes are 16-bit: a pool never holds more than 65,535 slots.
    const std::size_t end = std::min<std::size_t>(pool.size(), 0x10000);
    rows.indexes.reserve(end + 1);
    if (query.null_row) rows.indexes.push_back(0);
    for (std::size_t index = 1; index < end; ++index) {
        if (Offered(pool[index].get(), query.tags)) rows.indexes.push_back(static_cast<std::uint16_t>(index));
    }
    // The rows are in index order, so the current value's row is found, or put, where it belongs.
    auto at = std::lower_bound(rows.indexes.begin(), rows.indexes.end(), query.current);
    if (at == rows.indexes.end() || *at != query.current) {
        if (!query.keep_current) {
            rows.selected = rows.indexes.empty() ? -1 : 0;
            return rows;
        }
        // With rows 0, 5, 9 and current 7, the search stops at 9; 7 goes in before it and selected
        // becomes 2.
        at = rows.indexes.insert(at, query.current);
    }
    rows.selected = static_cast<int>(at - rows.indexes.begin());
    return rows;
}

void ChooserRowText(const ConstantPool& pool, std::uint16_t index, bool hex_index, std::u16string& row) {
    if (index == 0) {
        row = u"NULL";
        return;
    }
    if (!ConstantRowText(pool, row, index, ConstantAt(pool, index), {.with_kind = true, .hex_index = hex_index})) {
        // A failed ConstantRowText leaves the reused buffer untouched, so the previous row's text
        // must be cleared first.
        row.clear();
        if (hex_index) {
            AppendHex(row, index, 4);
        } else {
            AppendPaddedDecimal(row, index, 4);
        }
        row += u": ##ERROR##";
    }
    if (row.size() > kChooserRowLimit) row.resize(kChooserRowLimit);
}

}  // namespace vel
