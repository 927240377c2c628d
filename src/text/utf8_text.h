#pragma once
// The display text of a Utf8 constant: its bytes up to the first zero, decoded as standard UTF-8
// (invalid sequences, including modified UTF-8's encoded zero and surrogate pairs, become U+FFFD).
// Every text of the program that shows a Utf8 constant goes through here.

#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "model/constant_pool_entry.h"

namespace vel {

// Appends the entry's text.
void AppendUtf8Text(std::u16string& out, const CONSTANT_Utf8_info& entry);

// Appends bytes of a Utf8 constant (no zero among them) as text.
void AppendUtf8Bytes(std::u16string& out, std::string_view utf8);

// The entry's text; none for a missing entry.
std::optional<std::u16string> Utf8EntryText(const CONSTANT_Utf8_info* entry);

// Turns every "/" into "." (internal class names into their dotted form); gives the number of
// characters changed.
std::size_t SlashesToDots(std::span<char16_t> text);
inline std::size_t SlashesToDots(std::u16string& text) { return SlashesToDots(std::span<char16_t>(text)); }

}  // namespace vel
