/*
 * Converts between the bytes of a Utf8 constant and escaped text, in both directions. Going out,
 * the decoder hands over one UTF-16 unit or one undecodable byte at a time, and a high surrogate
 * is held back until what follows decides how it is written. Coming back, a single pass encodes
 * the characters and resolves the escapes, and stops at the first malformed one. The two
 * directions have to stay in step: an escape written by one must be read by the other, or an
 * untouched constant would change when saved.
 */
#include "text/utf8_text.h"

#include <algorithm>

#include "base/modified_utf8.h"
#include "text/number_format.h"

namespace vel {

namespace {

// Used in both directions: a nibble indexes it for output, and HexDigitsValue takes a digit's
// position as its value, so the order and the lower case both matter.
constexpr char16_t kHexDigits[] = u"0123456789abcdef";

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Characters that show nothing, look like a plain space or are taken apart by a text edit (which
// turns a carriage return, U+2028, U+2029 and a no-break space into line breaks and spaces, and
// uses U+FDD0, U+FDD1 and U+FFFC as markers of its own).
bool ShownAsEscape(char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c <= 0xA0)) return true;  // control characters, no-break space
    if (c >= 0x2000 && c <= 0x200F) return true;              // spaces, zero-width characters, marks
    if (c >= 0x2028 && c <= 0x202F) return true;              // separators, embeddings, narrow space
    if (c >= 0x205F && c <= 0x206F) return true;              // math space, invisible operators
    if (c >= 0xFDD0 && c <= 0xFDEF) return true;              // non-characters
    if (c >= 0xFFF9 && c <= 0xFFFC) return true;              // annotation marks, object replacement
    if (c >= 0xE0000 && c <= 0xE007F) return true;            // tags
    switch (c) {
        case 0xAD: case 0x61C: case 0x1680: case 0x180E: case 0x3000: case 0xFEFF: case 0xFFFE: case 0xFFFF:
            return true;
        default: return false;
    }
}

void AppendUnitEscape(std::u16string& out, char16_t unit) {
    out += u"\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += kHexDigits[unit >> shift & 0xF];
}

void AppendShown(std::u16string& out, char16_t unit, LineFeeds line_feeds) {
    switch (unit) {
        case u'\\': out += u"\\\\"; return;
        case u'\b': out += u"\\b"; return;
        case u'\t': out += u"\\t"; return;
        case u'\f': out += u"\\f"; return;
        case u'\r': out += u"\\r"; return;
        case u'\n':
            out += line_feeds == LineFeeds::kKept ? u"\n" : u"\\n";
            return;
        default: break;
    }
    if (ShownAsEscape(unit) || IsHighSurrogate(unit) || IsLowSurrogate(unit)) AppendUnitEscape(out, unit);
    else out += unit;
}

// Bytes that are shown as they are: printable ASCII without the backslash, what nearly every
// constant holds. They need neither the decoder nor an escape.
bool IsPlainAscii(std::string_view bytes) {
    // Bytes from 0x80 up fail whether char is signed (they are negative) or unsigned (they are
    // above 0x7F).
    return std::ranges::all_of(bytes, [](char c) { return c >= 0x20 && c < 0x7F && c != '\\'; });
}

}  // namespace

void AppendUtf8Bytes(std::u16string& out, std::string_view bytes, LineFeeds line_feeds) {
    if (IsPlainAscii(bytes)) {
        AppendWidened(out, bytes);
        return;
    }
    // A high surrogate waits for the unit after it: with a low one they are one character.
    std::optional<char16_t> high;
    const auto flush_high = [&] {
        if (high) AppendUnitEscape(out, *high);
        high.reset();
    };
    DecodeModifiedUtf8(
        bytes,
        [&](char16_t unit) {
            if (high && IsLowSurrogate(unit)) {
                // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600.
                const char32_t c = 0x10000 + ((char32_t{*high} - 0xD800) << 10) + (unit - 0xDC00);
                if (ShownAsEscape(c)) {
                    AppendUnitEscape(out, *high);
                    AppendUnitEscape(out, unit);
                } else {
                    out += *high;
                    out += unit;
                }
                high.reset();
                return;
            }
            flush_high();
            if (IsHighSurrogate(unit)) high = unit;
            else AppendShown(out, unit, line_feeds);
        },
        [&](std::uint8_t byte) {
            // A waiting high surrogate comes before this byte in the constant, so it has to be
            // written first.
            flush_high();
            out += u"\\x";
            out += kHexDigits[byte >> 4];
            out += kHexDigits[byte & 0xF];
        });
    // A high surrogate that ends the constant has no later unit to flush it and would be lost
    // here.
    flush_high();
}

void AppendUtf8Text(std::u16string& out, const CONSTANT_Utf8_info& entry) { AppendUtf8Bytes(out, entry.String()); }

std::optional<std::u16string> Utf8EntryText(const CONSTANT_Utf8_info* entry) {
    if (!entry) return std::nullopt;
    std::u16string text;
    AppendUtf8Text(text, *entry);
    return text;
}

std::u16string Utf8EditText(const CONSTANT_Utf8_info& entry) {
    std::u16string text;
    AppendUtf8Bytes(text, entry.String(), LineFeeds::kKept);
    return text;
}

namespace {

std::optional<unsigned> HexDigitsValue(std::u16string_view text, std::size_t at, std::size_t count) {
    // Needs `at` <= text.size(), or the subtraction wraps. The callers pass i + 2 after finding a
    // character at i + 1, which keeps to that.
    if (text.size() - at < count) return std::nullopt;
    unsigned value = 0;
    for (char16_t c : text.substr(at, count)) {
        const auto lower = static_cast<char16_t>(c >= u'A' && c <= u'F' ? c - u'A' + u'a' : c);
        const auto digit = std::u16string_view(kHexDigits).find(lower);
        if (digit == std::u16string_view::npos) return std::nullopt;
        value = value << 4 | static_cast<unsigned>(digit);
    }
    return value;
}

std::u16string EscapeError(std::u16string_view text, std::size_t at, std::size_t length, std::u16string_view why) {
    std::u16string message = u"\"" + std::u16string(text.substr(at, length)) + u"\" at character ";
    // Positions count UTF-16 units from 1, so a character outside the BMP before the escape counts
    // twice.
    AppendDecimal(message, static_cast<std::int64_t>(at + 1));
    message += why;
    return message;
}

}  // namespace

Utf8TextBytes ParseUtf8Text(std::u16string_view text) {
    Utf8TextBytes result;
    std::string& bytes = result.bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'\\') {
            AppendModifiedUtf8(bytes, text[i]);
            continue;
        }
        // A backslash at the very end gets U+0000 as its kind, which matches no escape and so ends
        // in the error branch.
        const char16_t kind = i + 1 < text.size() ? text[i + 1] : u'\0';
        const char named = kind == u'\\' ? '\\' : kind == u'b' ? '\b' : kind == u't' ? '\t' : kind == u'n' ? '\n'
                         : kind == u'f' ? '\f' : kind == u'r' ? '\r' : kind == u'"' ? '"' : kind == u'\'' ? '\'' : 0;
        // Zero can mark "no named escape" because none of the named ones stands for a zero byte.
        if (named) {
            bytes += named;
            ++i;
        } else if (kind == u'u') {
            std::optional<unsigned> unit = HexDigitsValue(text, i + 2, 4);
            if (!unit) {
                result.error = EscapeError(text, i, std::min<std::size_t>(6, text.size() - i),
                                           u": \\u takes four hexadecimal digits.");
                return result;
            }
            AppendModifiedUtf8(bytes, static_cast<char16_t>(*unit));
            // Five here and one from the loop step over the six characters of the escape.
            i += 5;
        } else if (kind == u'x') {
            std::optional<unsigned> byte = HexDigitsValue(text, i + 2, 2);
            if (!byte) {
                result.error = EscapeError(text, i, std::min<std::size_t>(4, text.size() - i),
                                           u": \\x takes two hexadecimal digits.");
                return result;
            }
            bytes += static_cast<char>(*byte);
            i += 3;
        } else {
            result.error = EscapeError(text, i, std::min<std::size_t>(2, text.size() - i),
                                       u" is not an escape: a backslash is written \\\\.");
            return result;
        }
    }
    return result;
}

// Works in place and keeps the length: "java/lang/String" becomes "java.lang.String" and gives 2.
std::size_t SlashesToDots(std::span<char16_t> text) {
    std::size_t changed = 0;
    for (char16_t& c : text) {
        if (c == u'/') {
            c = u'.';
            ++changed;
        }
    }
    return changed;
}

}  // namespace vel
