#pragma once
// What saving the Utf8 editor stores. The text edit cannot hold every string a Utf8 constant can
// (a zero byte, modified UTF-8's C0 80, surrogate pairs, CR and CRLF line ends, U+2028, U+2029,
// no-break spaces do not come back as they were), so a text the user did not change gives the
// constant's own bytes back, and only a changed text is encoded anew.

#include <memory>
#include <optional>
#include <string_view>

#include "model/constant_pool_entry.h"

namespace vel {

inline constexpr std::u16string_view kUtf8NotConvertibleMessage = u"Cannot convert to Utf8 object.";
inline constexpr std::u16string_view kUtf8TooLongMessage =
    u"The text takes more than 65535 bytes in UTF-8; a Utf8 constant cannot hold it.";

struct Utf8Edit {
    std::unique_ptr<CONSTANT_Utf8_info> entry;  // the entry to store; null when refused
    std::u16string_view refusal;                // why it was refused
};

// `shown` is the text the edit showed at opening, read back from it; `text` what it holds now.
Utf8Edit MakeEditedUtf8(const CONSTANT_Utf8_info& original, std::u16string_view shown, std::u16string_view text,
                        CLogger* logger);

}  // namespace vel
