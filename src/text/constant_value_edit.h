#pragma once
// The two forms of a number constant in its editor: the decimal value and the hexadecimal bit
// pattern (32 bits for Integer and Float, 64 for Long and Double). Both are read as whole texts,
// the same under every locale; a text that is not a number of the kind, or is out of its range, is
// none, never wrapped or read in part.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/constant_pool_entry.h"

namespace vel {

enum class ValueKind { kInteger, kFloat, kLong, kDouble };

// The kind of an Integer, Float, Long or Double entry; none for any other.
std::optional<ValueKind> ValueKindOf(const cp_info* entry);

// The entry's bits (a 32-bit value in the low half); the entry must be of a ValueKind.
std::uint64_t ValueBits(const cp_info& entry);
// Stores `bits` in the entry; true when that changed it.
bool StoreValueBits(cp_info& entry, std::uint64_t bits);

// "%d", the float as Java writes it (AppendJavaFloat), the 64-bit "%d", the double as Java writes it.
std::u16string DecimalForm(ValueKind kind, std::uint64_t bits);
// "%08X" or "%016X" of the bits.
std::u16string HexForm(ValueKind kind, std::uint64_t bits);

std::optional<std::uint64_t> ParseDecimalForm(ValueKind kind, std::u16string_view text);
// Hexadecimal digits, with or without "0x", at most the kind's width.
std::optional<std::uint64_t> ParseHexForm(ValueKind kind, std::u16string_view text);

// The bits Save stores: both forms must be read and agree. A NaN's payload is written in the hex
// form only (every NaN reads the same in decimal), so a decimal NaN agrees with any hexadecimal NaN
// and the hexadecimal bits are stored.
std::optional<std::uint64_t> SavedValueBits(ValueKind kind, std::u16string_view decimal, std::u16string_view hex);

// Edits hold no more than this many characters; more is refused with kTooManyCharactersMessage.
inline constexpr std::size_t kValueFormLimit = 40;
inline constexpr std::u16string_view kTooManyCharactersMessage = u"Too much characters.";

}  // namespace vel
