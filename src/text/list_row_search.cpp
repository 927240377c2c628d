/*
 * Substring search over the rows of a list, treated as a ring: a fixed step modulo the row count
 * moves either way, and a visit counter ends the walk after one round.
 */
#include "text/list_row_search.h"

#include <algorithm>

namespace vel {

namespace {

char16_t LowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool Contains(std::u16string_view row, std::u16string_view text, bool case_sensitive) {
    if (case_sensitive) return row.find(text) != std::u16string_view::npos;
    auto same = [](char16_t a, char16_t b) { return LowerAscii(a) == LowerAscii(b); };
    return std::search(row.begin(), row.end(), text.begin(), text.end(), same) != row.end();
}

}  // namespace

bool RowContains(std::u16string_view row, const ListSearch& search) {
    return Contains(row, search.text, search.case_sensitive);
}

// The start row is read before the selection is cleared, as clearing would lose it. With 5 rows
// and row 0 selected, a backward search starts at (0 + 4) % 5 = 4 and tests row 0 last.
int FindListRow(SearchableList& list, const ListSearch& search) {
    std::size_t count = list.RowCount();
    if (count == 0 || search.text.empty()) return -1;
    std::size_t step = search.backward ? count - 1 : 1;  // one row back is count - 1 rows on
    std::size_t row = 0;
    if (auto selected = list.FirstSelectedRow()) row = (*selected % count + step) % count;
    list.ClearSelection();
    for (std::size_t visited = 0; visited < count; ++visited, row = (row + step) % count) {
        if (RowContains(list.RowText(row), search)) return static_cast<int>(row);
    }
    return -1;
}

}  // namespace vel
