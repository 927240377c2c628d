#pragma once
// The text that the copy commands of the lists put on the clipboard.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vel {

// Receives a row number and gives that row's text; the view needs to stay valid only until the
// next call.
using ListRowAt = std::function<std::u16string_view(std::size_t row)>;

// The texts of rows 0 to count-1 in order, each followed by CR LF (the last one too); none when
// there is no row.
std::optional<std::u16string> JoinListRows(std::size_t count, const ListRowAt& row_at);

}  // namespace vel
