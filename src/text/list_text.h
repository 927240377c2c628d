#pragma once
// The text that the copy commands of the lists put on the clipboard.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

// Receives a row number and gives that row's text; the view needs to stay valid only until the
// next call.
using ListRowAt = std::function<std::u16string_view(std::size_t row)>;

// The texts of rows 0 to count-1 in order, each followed by CR LF (the last one too); none when
// there is no row.
std::optional<std::u16string> JoinListRows(std::size_t count, const ListRowAt& row_at);

}  // namespace vel

namespace vel {

// The rows of a plain text report: the text is cut at each line feed and at the first blank whose
// position in its row, counted from 0, is above 75; the line feed or blank itself is dropped. A
// text that does not end with a line feed gives its rest as the last row.
std::vector<std::u16string> ReportRows(std::u16string_view text);

}  // namespace vel
