#pragma once
// What saving the Utf8 editor stores: the edited text read back in the escaped form of
// text/utf8_text.h, so that what the user did not change (escaped bytes included) keeps its bytes.

#include <memory>
#include <string>
#include <string_view>

#include "model/constant_pool_entry.h"

namespace vel {

inline constexpr std::u16string_view kUtf8TooLongMessage =
    u"The text takes more than 65535 bytes in modified UTF-8; a Utf8 constant cannot hold it.";

struct Utf8Edit {
    std::unique_ptr<CONSTANT_Utf8_info> entry;  // the entry to store; null when refused
    std::u16string refusal;                     // why it was refused
};

// `text` is what the edit holds at Save, opened on Utf8EditText(original).
Utf8Edit MakeEditedUtf8(std::u16string_view text, CLogger* logger);

}  // namespace vel
