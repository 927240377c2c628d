#pragma once
// The number formats of the display texts, appended to a wide text. Each number is first formatted
// into a fixed scratch text on the stack, so formatting allocates nothing of its own.

#include <cstdint>
#include <string>
#include <string_view>

namespace vel {

// "%d" and the 64-bit decimal: signed decimal.
void AppendDecimal(std::u16string& out, std::int64_t value);

// "%0Nd" of a value that is not negative: decimal, zero-padded to `digits` (at most 20).
void AppendPaddedDecimal(std::u16string& out, std::uint64_t value, int digits);

// "%0NX": upper-case hexadecimal, zero-padded to `digits` (at most 16). Callers pass the value at
// the width they print: a 32-bit value shown with "%08X" is passed as its unsigned 32 bits.
void AppendHex(std::u16string& out, std::uint64_t value, int digits);

// A float or double as Java writes it (Float.toString, Double.toString, and so javap): the
// fewest digits that read back as the same value (at least two), "3.14", "100.0", "0.001"
// from 10^-3 up to below 10^7, else "1.0E10", "1.4E-45"; "NaN", "Infinity", "-Infinity", "-0.0".
void AppendJavaFloat(std::u16string& out, float value);
void AppendJavaDouble(std::u16string& out, double value);

// Text known to be ASCII (labels, fixed words, numbers), without a temporary.
void AppendAscii(std::u16string& out, std::string_view ascii);

// Appends each byte as one character, in one pass that the compiler vectorises, and tells whether
// they were all ASCII: a caller that gets false removes them again and decodes the bytes.
bool AppendWidened(std::u16string& out, std::string_view bytes);

}  // namespace vel
