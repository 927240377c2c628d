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
