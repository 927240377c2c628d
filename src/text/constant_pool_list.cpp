/*
 * Selects and words the rows of the constant pool list. ListPoolRows walks the pool once, applying
 * the kind filter before the search because the search has to build a row's text. The search
 * matches against the output of PoolRowText, so what it finds is what a row displays under the
 * same index format. PoolIndexOfRow then leads from a row position back to a pool index.
 */
#include "text/constant_pool_list.h"

#include <algorithm>

#include "text/constant_text.h"

namespace vel {

std::uint8_t FilterTagAt(int position) {
    if (position < 0 || static_cast<std::size_t>(position) >= kConstantKindFilters.size()) return 0;
    return kConstantKindFilters[static_cast<std::size_t>(position)].tag;
}

void LowerAsciiLetters(std::u16string& text) {
    for (char16_t& c : text) {
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    }
}

void PoolRowText(const ConstantPool& pool, std::size_t index, bool hex_indexes, std::u16string& row) {
    const cp_info* entry = ConstantAt(pool, index);
    if (!ConstantRowText(pool, row, index, entry, {.with_kind = true, .hex_index = hex_indexes})) row = u"##ERROR##";
    if (row.size() > kPoolRowLimit) row.resize(kPoolRowLimit);
}

namespace {

// The rows a search lets pass; the search text arrives already lower-cased when the search ignores
// case.
class RowSearch {
public:
    RowSearch(const ConstantPool& pool, const PoolRowQuery& query)
        : pool_(pool), query_(query), search_(query.search) {
        // Both sides are folded alike: the search text once here, each row's text in Passes.
        if (!query.case_sensitive) LowerAsciiLetters(search_);
    }

    bool Passes(std::size_t index) {
        if (search_.empty()) return true;
        // The text is already cut to kPoolRowLimit, so a match beyond that many characters is not
        // found.
        PoolRowText(pool_, index, query_.hex_indexes, row_);
        if (!query_.case_sensitive) LowerAsciiLetters(row_);
        return row_.find(search_) != std::u16string::npos;
    }

private:
    const ConstantPool& pool_;
    const PoolRowQuery& query_;
    std::u16string search_;
    std::u16string row_;
};

}  // namespace

std::vector<std::uint16_t> ListPoolRows(const ConstantPool& pool, const PoolRowQuery& query) {
    // Row numbers and indexes are 16-bit: a pool never holds more than 65,535 slots.
    const std::size_t end = std::min<std::size_t>(pool.size(), 0x10000);
    RowSearch search(pool, query);
    std::vector<std::uint16_t> rows;
    rows.reserve(end);
    std::uint8_t previous_tag = 0;
    for (std::size_t index = 1; index < end; ++index) {
        // After a Long at index 3, index 4 is skipped whatever it holds; resetting the tag lets
        // index 5 be examined normally.
        if (TakesTwoSlots(previous_tag)) {
            previous_tag = 0;
            continue;
        }
        const cp_info* entry = pool[index].get();
        const std::uint8_t tag = entry ? entry->tag() : 0;
        // Recorded before the filters run, so a Long or Double that is filtered out still hides
        // its second slot.
        previous_tag = tag;
        if (query.filter_tag != 0 && query.filter_tag != tag) continue;
        if (!search.Passes(index)) continue;
        rows.push_back(static_cast<std::uint16_t>(index));
    }
    return rows;
}

std::optional<std::uint16_t> PoolIndexOfRow(std::span<const std::uint16_t> rows, const ConstantPool& pool, int row) {
    if (row < 0 || static_cast<std::size_t>(row) >= rows.size()) return std::nullopt;
    const std::uint16_t index = rows[static_cast<std::size_t>(row)];
    // The rows are a snapshot and the pool is passed separately, so an index is checked against
    // the pool's present size.
    if (index >= pool.size()) return std::nullopt;
    return index;
}

PoolMenuGreying PoolMenuGreyed(const ConstantPool& pool, std::optional<std::uint16_t> selected, int python_version) {
    if (!selected) return {};
    if (python_version == 0) return {.run_script = true, .run_script_on_all = true};
    const cp_info* entry = ConstantAt(pool, *selected);
    const bool text_entry = entry && (entry->tag() == kTagUtf8 || entry->tag() == kTagString);
    return {.run_script = !text_entry, .run_script_on_all = false};
}

}  // namespace vel
