// Finding a list row by its text: the start after or before the selection, wrap-around, case
// folding of A to Z only, and what happens to the selection.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "text/list_row_search.h"

namespace vel {
namespace {

// A list of texts with a set of selected rows; counts the rows read.
class TextList final : public SearchableList {
public:
    // Both arguments are moved into the list, so each case owns its rows and selection and can
    // change them without touching kRows.
    TextList(std::vector<std::u16string> rows, std::set<std::size_t> selected)
        : rows_(std::move(rows)), selected_(std::move(selected)) {}

    std::size_t RowCount() const override { return rows_.size(); }
    // at() throws for a row past the end, so a search that overran the list would fail the test
    // instead of reading stray memory.
    std::u16string_view RowText(std::size_t row) override {
        ++rows_read;
        return rows_.at(row);
    }
    // The set is ordered, so begin() is the lowest selected row: {1, 2} gives 1, whatever the
    // order of selection.
    std::optional<std::size_t> FirstSelectedRow() const override {
        return selected_.empty() ? std::nullopt : std::optional(*selected_.begin());
    }
    void ClearSelection() override { selected_.clear(); }

    void Select(std::size_t row) { selected_.insert(row); }
    const std::set<std::size_t>& selected() const { return selected_; }

    int rows_read = 0;

private:
    std::vector<std::u16string> rows_;
    std::set<std::size_t> selected_;
};

// Rows 0 and 2 both hold "alpha" once case is folded, but only row 2 holds it in lower case. Row 4
// starts with a letter outside A to Z.
const std::vector<std::u16string> kRows = {u"Alpha", u"beta", u"Gamma alpha", u"delta", u"\u00C4rger"};

struct Case {
    const char* name;
    std::set<std::size_t> selected;
    ListSearch search;
    int expected;
};

TEST(FindListRow, StartsBesideTheSelectionAndWraps) {
    const Case cases[] = {
        {"nothing selected starts at row 0", {}, {u"alpha"}, 0},
        {"after the selected row", {0}, {u"alpha"}, 2},
        {"wraps from the last match to the first", {2}, {u"alpha"}, 0},
        {"the first selected row counts", {1, 2}, {u"alpha"}, 2},
        {"the selected row itself comes last", {3}, {u"delta"}, 3},
        {"case-sensitive", {}, {u"alpha", true}, 2},
        {"case-sensitive upper case", {2}, {u"Alpha", true}, 0},
        {"upper-case search text", {}, {u"GAMMA"}, 2},
        {"a substring in the middle", {}, {u"ma al"}, 2},
        {"backward before the selected row", {2}, {u"alpha", false, true}, 0},
        {"backward wraps to the end", {0}, {u"alpha", false, true}, 2},
        {"backward with nothing selected starts at row 0", {}, {u"a", false, true}, 0},
        {"backward from row 0 visits the last row next", {0}, {u"a", false, true}, 3},
        {"only A to Z are folded", {}, {u"\u00E4rger"}, -1},
        {"other letters match exactly", {}, {u"\u00C4RGER"}, 4},
        {"no match", {1}, {u"zeta"}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextList list(kRows, c.selected);
        EXPECT_EQ(FindListRow(list, c.search), c.expected);
        EXPECT_TRUE(list.selected().empty());
        // A miss has to read the whole list once: five reads for five rows. Stopping early or
        // going round again changes the count.
        if (c.expected == -1) {
            EXPECT_EQ(list.rows_read, static_cast<int>(kRows.size()));
        }
    }
}

// An empty list or an empty search text returns -1 before the selection is cleared or a row is
// read.
TEST(FindListRow, NothingToSearchLeavesTheSelection) {
    TextList empty({}, {});
    EXPECT_EQ(FindListRow(empty, {u"a"}), -1);
    TextList list(kRows, {1});
    EXPECT_EQ(FindListRow(list, {u""}), -1);
    EXPECT_EQ(list.selected(), std::set<std::size_t>{1});
    EXPECT_EQ(list.rows_read, 0);
}

// Pressing ">" again and again, selecting each row found, walks through the matches and wraps.
TEST(FindListRow, RepeatedSearchWalksThroughTheMatches) {
    TextList list(kRows, {});
    std::vector<int> found;
    for (int i = 0; i < 5; ++i) {
        int row = FindListRow(list, {u"ta"});
        found.push_back(row);
        // The search has just cleared the selection, so the row found becomes the only selected
        // one and the next search starts beside it.
        list.Select(static_cast<std::size_t>(row));
    }
    // "ta" is in "beta" (row 1) and "delta" (row 3). From row 3 the search visits 4 and 0 before
    // it reaches 1 again.
    EXPECT_EQ(found, (std::vector<int>{1, 3, 1, 3, 1}));
    found.clear();
    // Row 1 is still selected from the loop above, so the first backward search visits 0, 4 and
    // then 3.
    for (int i = 0; i < 3; ++i) {
        int row = FindListRow(list, {u"ta", false, true});
        found.push_back(row);
        list.Select(static_cast<std::size_t>(row));
    }
    EXPECT_EQ(found, (std::vector<int>{3, 1, 3}));
}

}  // namespace
}  // namespace vel
