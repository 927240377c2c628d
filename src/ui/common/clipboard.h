#pragma once
// Putting text on the system clipboard.

#include <string_view>

namespace vel {

// Replaces the clipboard's contents with `text` as plain (Unicode) text.
void CopyTextToClipboard(std::u16string_view text);

}  // namespace vel
