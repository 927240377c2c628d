#pragma once
// The JVM's modified UTF-8, the encoding of every Utf8 constant of a class file. A string is a
// sequence of UTF-16 code units, each written on its own: U+0001 to U+007F in one byte, U+0000 and
// U+0080 to U+07FF in two (U+0000 as C0 80, so no zero byte ever appears), U+0800 to U+FFFF in
// three. A character above U+FFFF is its two surrogates, three bytes each; there are no 4-byte
// sequences. A surrogate without its partner is still a valid code unit of a Java string.
//
// Anything else (a zero byte, a continuation byte without a lead, an overlong form other than
// C0 80, F0 to FF, a sequence cut short) is not modified UTF-8. Crafted classes hold such bytes;
// the decoder reports each of them on its own, so that nothing is lost when they are shown.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vel {

// The length (1 to 3) of the valid sequence that starts at `at`, with its code unit in `unit`; 0
// when the byte at `at` starts no valid sequence (or `at` is past the end).
std::size_t ModifiedUtf8SequenceAt(std::string_view bytes, std::size_t at, char16_t& unit);

// Walks the bytes: on_unit(char16_t) for each code unit of a valid sequence, on_invalid(uint8_t)
// for each byte that is part of none.
template <typename OnUnit, typename OnInvalid>
void DecodeModifiedUtf8(std::string_view bytes, OnUnit&& on_unit, OnInvalid&& on_invalid) {
    for (std::size_t i = 0; i < bytes.size();) {
        char16_t unit = 0;
        if (std::size_t length = ModifiedUtf8SequenceAt(bytes, i, unit)) {
            on_unit(unit);
            i += length;
        } else {
            on_invalid(static_cast<std::uint8_t>(bytes[i]));
            ++i;
        }
    }
}

// The code units of the bytes; each invalid byte becomes U+FFFD (for comparing with known names).
std::u16string ModifiedUtf8ToUtf16(std::string_view bytes);

// True when every byte belongs to a valid sequence.
bool IsModifiedUtf8(std::string_view bytes);

// Appends the encoding of one code unit (a lone surrogate included).
void AppendModifiedUtf8(std::string& out, char16_t unit);

// The encoding of a whole text; every UTF-16 text has exactly one.
std::string Utf16ToModifiedUtf8(std::u16string_view text);

}  // namespace vel
