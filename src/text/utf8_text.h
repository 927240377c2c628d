#pragma once
// The text of a Utf8 constant, as every text of the program shows it and the Utf8 editor edits it.
// The bytes are decoded as modified UTF-8 (base/modified_utf8.h) and written as their characters
// (a surrogate pair as the one character it stands for), except for what would show nothing, look
// like something else or not survive a text edit, which is written as an escape:
//
//   \\                 a backslash (so that a shown escape is never text the constant holds)
//   \b \t \n \f \r     backspace, tab, line feed, form feed, carriage return
//   \u0000 ... \uffff  any other code unit: U+0000, the other control characters, spaces other
//                      than U+0020, invisible format characters and separators, non-characters,
//                      and a surrogate without its partner
//   \xhh               a byte that is not modified UTF-8 (only in crafted classes)
//
// Reading the text back (ParseUtf8Text) gives the bytes it was made from, so a constant survives an
// edit of some of its characters byte for byte; typed characters are encoded as modified UTF-8.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "model/constant_pool_entry.h"

namespace vel {

// Whether line feeds are escaped (one-line texts) or kept as line breaks (the Utf8 editor).
enum class LineFeeds { kEscaped, kKept };

// Appends the text of a Utf8 constant's bytes.
void AppendUtf8Bytes(std::u16string& out, std::string_view bytes, LineFeeds line_feeds = LineFeeds::kEscaped);

// Appends the entry's text.
void AppendUtf8Text(std::u16string& out, const CONSTANT_Utf8_info& entry);

// The entry's text; none for a missing entry.
std::optional<std::u16string> Utf8EntryText(const CONSTANT_Utf8_info* entry);

// The text the Utf8 editor shows: line feeds are line breaks.
std::u16string Utf8EditText(const CONSTANT_Utf8_info& entry);

// The bytes of a text in the form above (line feeds and tabs may also be themselves), or why it
// cannot be read: a backslash that starts no escape. Characters are encoded as modified UTF-8.
struct Utf8TextBytes {
    std::string bytes;
    std::u16string error;  // empty when the text was read
};
Utf8TextBytes ParseUtf8Text(std::u16string_view text);

// Turns every "/" into "." (internal class names into their dotted form); gives the number of
// characters changed.
std::size_t SlashesToDots(std::span<char16_t> text);
inline std::size_t SlashesToDots(std::u16string& text) { return SlashesToDots(std::span<char16_t>(text)); }

}  // namespace vel
