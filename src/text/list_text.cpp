/*
 * Builds clipboard text from list rows and, in the other direction, cuts report text into rows.
 */
#include "text/list_text.h"

namespace vel {

std::optional<std::u16string> JoinListRows(std::size_t count, const ListRowAt& row_at) {
    if (count == 0) return std::nullopt;
    std::u16string text;
    for (std::size_t row = 0; row < count; ++row) {
        text += row_at(row);
        text += u"\r\n";
    }
    return text;
}

}  // namespace vel

namespace vel {

std::vector<std::u16string> ReportRows(std::u16string_view text) {
    constexpr std::size_t kLastUncutPosition = 75;
    std::vector<std::u16string> rows;
    std::u16string row;
    for (char16_t c : text) {
        // `row.size()` is the position `c` would take, so a blank at 75 stays and one at 76 cuts.
        // A longer word is never split.
        if (c == u'\n' || (c == u' ' && row.size() > kLastUncutPosition)) {
            rows.push_back(std::move(row));
            // A moved-from string has unspecified content, so it is emptied before reuse.
            row.clear();
        } else {
            row += c;
        }
    }
    if (!row.empty()) rows.push_back(std::move(row));
    return rows;
}

}  // namespace vel
