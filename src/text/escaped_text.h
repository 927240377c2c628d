#pragma once
// Bytes shown so that a person sees every one of them: used where the user confirms what will be
// stored in a Utf8 constant, which may hold zeros, control characters and bytes that are not
// modified UTF-8, which a plain text would cut off or hide.

#include <string>
#include <string_view>

namespace vel {

// The bytes as one line in the escaped form of every Utf8 text (text/utf8_text.h): "\u0000",
// "\t", "\n", "\\", "\xff"...
std::u16string EscapedUtf8Text(std::string_view bytes);

}  // namespace vel
