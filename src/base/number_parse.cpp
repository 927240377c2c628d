/*
 * Turns text into numbers through std::from_chars, called in one place, WholeText, which insists
 * that the text is used up to its end. The narrow overloads do the parsing; the wide ones narrow
 * ASCII text and hand it to them. A leading "+" or "0x" is taken off first, since from_chars
 * accepts neither.
 */
#include "base/number_parse.h"

#include <charconv>
#include <limits>
#include <string>

namespace vel {

namespace {

// The ASCII text of a wide text; none when it holds any other character.
std::optional<std::string> AsciiOf(std::u16string_view text) {
    std::string ascii;
    ascii.reserve(text.size());
    for (char16_t c : text) {
        // Tested before the cast: U+0131 cut to eight bits would be 0x31, the digit "1".
        if (c >= 0x80) return std::nullopt;
        ascii.push_back(static_cast<char>(c));
    }
    return ascii;
}

// The narrowed string lives only until this returns, so `parse` must return a value and never a
// view into its argument.
template <typename Parse>
auto ParseWide(std::u16string_view text, Parse parse) -> decltype(parse(std::string_view())) {
    auto ascii = AsciiOf(text);
    if (!ascii) return std::nullopt;
    return parse(std::string_view(*ascii));
}

// from_chars over the whole text; none when it stops before the end or the value does not fit.
template <typename T, typename... Format>
std::optional<T> WholeText(std::string_view text, Format... format) {
    T value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, format...);
    // Both tests are needed: "12x" gives no error but stops at the "x", while an empty text or a
    // value out of range sets the error.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// from_chars reads a leading "-" but not "+"; a "+" is allowed before anything but another sign.
std::string_view WithoutPlus(std::string_view text) {
    // "+5" becomes "5". "+-5" keeps its plus and so fails; without the sign test it would be read
    // as -5. A lone "+" fails as well.
    if (text.size() >= 2 && text[0] == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
    return text;
}

template <typename T>
std::optional<T> ParseSigned(std::string_view text) {
    return WholeText<T>(WithoutPlus(text), 10);
}

template <typename T>
std::optional<T> ParseReal(std::string_view text) {
    // from_chars' general format takes no hexadecimal form and no blanks, and uses "." whatever
    // the locale says.
    return WholeText<T>(WithoutPlus(text), std::chars_format::general);
}

}  // namespace

std::optional<std::uint64_t> ParseUnsignedDecimal(std::string_view text, std::uint64_t max) {
    auto value = WholeText<std::uint64_t>(text, 10);
    // A value beyond 64 bits has already failed in WholeText, so this comparison never sees a
    // wrapped number.
    if (!value || *value > max) return std::nullopt;
    return value;
}

std::optional<std::uint64_t> ParseUnsignedDecimal(std::u16string_view text, std::uint64_t max) {
    return ParseWide(text, [max](std::string_view t) { return ParseUnsignedDecimal(t, max); });
}

// The range is that of the type: "-2147483648" is read, "2147483648" is none.
std::optional<std::int32_t> ParseInt32(std::string_view text) { return ParseSigned<std::int32_t>(text); }
std::optional<std::int32_t> ParseInt32(std::u16string_view text) {
    return ParseWide(text, [](std::string_view t) { return ParseInt32(t); });
}
std::optional<std::int64_t> ParseInt64(std::string_view text) { return ParseSigned<std::int64_t>(text); }
std::optional<std::int64_t> ParseInt64(std::u16string_view text) {
    return ParseWide(text, [](std::string_view t) { return ParseInt64(t); });
}

std::optional<std::uint64_t> ParseHexDigits(std::string_view text, std::uint64_t max) {
    auto value = WholeText<std::uint64_t>(text, 16);
    if (!value || *value > max) return std::nullopt;
    return value;
}

std::optional<std::uint64_t> ParseHexDigits(std::u16string_view text, std::uint64_t max) {
    return ParseWide(text, [max](std::string_view t) { return ParseHexDigits(t, max); });
}

std::optional<std::uint64_t> ParseHex(std::string_view text, std::uint64_t max) {
    // Only one prefix is removed, and only when something follows it. A bare "0x" stays whole and
    // is refused, because from_chars reads the "0" and stops at the "x".
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
    return ParseHexDigits(text, max);
}

std::optional<std::uint64_t> ParseHex(std::u16string_view text, std::uint64_t max) {
    return ParseWide(text, [max](std::string_view t) { return ParseHex(t, max); });
}

std::optional<std::uint32_t> ParseHex32(std::u16string_view text) {
    // This limit makes the cast below lossless: "FFFFFFFF" passes, "100000000" is none.
    auto value = ParseHex(text, std::numeric_limits<std::uint32_t>::max());
    if (!value) return std::nullopt;
    return static_cast<std::uint32_t>(*value);
}

std::optional<std::uint64_t> ParseHex64(std::u16string_view text) {
    return ParseHex(text, std::numeric_limits<std::uint64_t>::max());
}

std::optional<float> ParseFloat(std::string_view text) { return ParseReal<float>(text); }
std::optional<float> ParseFloat(std::u16string_view text) {
    return ParseWide(text, [](std::string_view t) { return ParseFloat(t); });
}
std::optional<double> ParseDouble(std::string_view text) { return ParseReal<double>(text); }
std::optional<double> ParseDouble(std::u16string_view text) {
    return ParseWide(text, [](std::string_view t) { return ParseDouble(t); });
}

}  // namespace vel
