/*
 * Converts between bytes and hexadecimal text and filters what may enter the hex edit. Typed
 * characters and pasted text pass the same IsHexInputCharacter test and upper-casing, and
 * HexTextToBytes later pairs the digits while it skips the separators that BytesToHexText writes.
 */
#include "text/hex_bytes.h"

#include "text/number_format.h"

namespace vel {

namespace {

std::optional<std::uint8_t> HexDigitValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return static_cast<std::uint8_t>(c - u'0');
    if (c >= u'A' && c <= u'F') return static_cast<std::uint8_t>(c - u'A' + 10);
    if (c >= u'a' && c <= u'f') return static_cast<std::uint8_t>(c - u'a' + 10);
    return std::nullopt;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> HexTextToBytes(std::u16string_view text) {
    std::vector<std::uint8_t> bytes;
    bool high_half_pending = false;
    for (char16_t c : text) {
        std::optional<std::uint8_t> digit = HexDigitValue(c);
        if (!digit) continue;
        if (high_half_pending) {
            // Until its second digit comes, a byte holds the first as its value: for "ABC", A is
            // stored as 0A, B turns it into AB, and C stays 0C.
            bytes.back() = static_cast<std::uint8_t>(bytes.back() << 4 | *digit);
        } else {
            bytes.push_back(*digit);
        }
        high_half_pending = !high_half_pending;
    }
    if (bytes.empty()) return std::nullopt;
    return bytes;
}

std::u16string BytesToHexText(std::span<const std::uint8_t> bytes) {
    std::u16string text;
    text.reserve(bytes.size() * 3);
    for (std::uint8_t byte : bytes) {
        if (!text.empty()) text.push_back(u' ');
        AppendHex(text, byte, 2);
    }
    return text;
}

std::u16string BytesToHexLines(std::span<const std::uint8_t> bytes, std::size_t per_line) {
    // With two bytes a line, the blanks at 5, 11 and so on become line feeds. A `per_line` of 0
    // leaves one line and keeps the loop from running forever.
    std::u16string text = BytesToHexText(bytes);
    // Each byte takes three characters with its separator: the one before byte i stands at 3 i - 1.
    for (std::size_t i = per_line; per_line != 0 && i < bytes.size(); i += per_line) text[3 * i - 1] = u'\n';
    return text;
}

bool IsHexInputCharacter(char16_t c) { return c == u' ' || HexDigitValue(c).has_value(); }

char16_t HexInputCharacter(char16_t c) {
    return c >= u'a' && c <= u'f' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

std::u16string PastedHexText(std::u16string_view text) {
    std::u16string accepted;
    accepted.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Skips both characters of the prefix; without this its 0 would count as a digit.
        if (text[i] == u'0' && i + 1 < text.size() && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
            ++i;
            continue;
        }
        if (IsHexInputCharacter(text[i])) accepted.push_back(HexInputCharacter(text[i]));
    }
    return accepted;
}

}  // namespace vel
