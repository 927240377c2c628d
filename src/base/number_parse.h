#pragma once
// Numbers typed by the user, read the same way under every locale. Each function reads the whole
// text and gives none for an empty text, any character that is not part of the number (a blank
// before or after it included: callers that allow blanks trim them first), or a value outside the
// range. Nothing is wrapped, cut to fewer bits or read from a prefix.
//
// Wide text is read as ASCII: any other character makes the text no number.

#include <cstdint>
#include <optional>
#include <string_view>

namespace vel {

// Decimal digits only (no sign), at most `max`.
std::optional<std::uint64_t> ParseUnsignedDecimal(std::string_view text, std::uint64_t max);
std::optional<std::uint64_t> ParseUnsignedDecimal(std::u16string_view text, std::uint64_t max);

// Decimal with an optional leading "-" or "+", in the range of the type.
std::optional<std::int32_t> ParseInt32(std::string_view text);
std::optional<std::int32_t> ParseInt32(std::u16string_view text);
std::optional<std::int64_t> ParseInt64(std::string_view text);
std::optional<std::int64_t> ParseInt64(std::u16string_view text);

// Hexadecimal digits only (either case), at most `max`.
std::optional<std::uint64_t> ParseHexDigits(std::string_view text, std::uint64_t max);
std::optional<std::uint64_t> ParseHexDigits(std::u16string_view text, std::uint64_t max);

// Hexadecimal digits (either case), with or without a leading "0x" or "0X", at most `max`.
std::optional<std::uint64_t> ParseHex(std::string_view text, std::uint64_t max);
std::optional<std::uint64_t> ParseHex(std::u16string_view text, std::uint64_t max);
std::optional<std::uint32_t> ParseHex32(std::u16string_view text);
std::optional<std::uint64_t> ParseHex64(std::u16string_view text);

// A decimal floating-point number with "." as the decimal point and an optional exponent, with
// an optional leading "-" or "+"; also "inf", "infinity" and "nan" in any case, with a sign. A
// value beyond the type's range, or one so small that it would read as zero, is none. "-0" keeps
// its sign.
std::optional<float> ParseFloat(std::string_view text);
std::optional<float> ParseFloat(std::u16string_view text);
std::optional<double> ParseDouble(std::string_view text);
std::optional<double> ParseDouble(std::u16string_view text);

}  // namespace vel
