#pragma once
// Finding a row of a list by its text, from the current selection on: the search box of the list
// window and the search of the code listing.

#include <cstddef>
#include <optional>
#include <string_view>

namespace vel {

// A list as the search sees it. The window layer adapts its list widgets to this.
class SearchableList {
public:
    virtual ~SearchableList() = default;

    virtual std::size_t RowCount() const = 0;
    // The row's text; the view needs to stay valid only until the next call.
    virtual std::u16string_view RowText(std::size_t row) = 0;
    // The first selected row; none when no row is selected.
    virtual std::optional<std::size_t> FirstSelectedRow() const = 0;
    virtual void ClearSelection() = 0;
};

struct ListSearch {
    std::u16string_view text;
    // Otherwise the letters A to Z match a to z (no other case folding).
    bool case_sensitive = false;
    bool backward = false;
};

// Whether `row` contains the search text (an empty text is in every row).
bool RowContains(std::u16string_view row, const ListSearch& search);

// The first row, visited from the row after (or, backward, before) the first selected row with
// wrap-around, that contains the search text; every row is visited once, and the search starts at
// row 0 when nothing is selected. The selection is cleared (the caller selects the row found).
// -1 when the list is empty, the search text is empty (both leave the selection alone) or no row
// contains the text.
int FindListRow(SearchableList& list, const ListSearch& search);

}  // namespace vel
