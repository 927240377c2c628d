#pragma once
// Bytes shown so that a person sees every one of them: used where the user confirms what will be
// stored in a Utf8 constant, which may hold zeros and control characters that a plain text would
// cut off or hide.

#include <string>
#include <string_view>

namespace vel {

// The bytes decoded as UTF-8 (invalid sequences become U+FFFD), with zero, the other control
// characters and the backslash written as escapes: "\0", "\a", "\b", "\t", "\n", "\v", "\f",
// "\r", "\x01" ... "\x1F", "\x7F" and "\\".
std::u16string EscapedUtf8Text(std::string_view bytes);

}  // namespace vel
