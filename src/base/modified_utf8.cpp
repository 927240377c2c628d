/*
 * Decodes and encodes one UTF-16 code unit at a time. ModifiedUtf8SequenceAt alone decides what is
 * valid; the conversion and the check both reach it through DecodeModifiedUtf8 and differ only in
 * their callbacks. Encoding goes unit by unit too, so surrogates are never joined.
 */
#include "base/modified_utf8.h"

namespace vel {

namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

std::size_t ModifiedUtf8SequenceAt(std::string_view bytes, std::size_t at, char16_t& unit) {
    if (at >= bytes.size()) return 0;
    // Unsigned, because a plain char may be signed and 0xC3 would then compare as negative.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[at + i]); };
    const std::size_t left = bytes.size() - at;
    const unsigned char lead = byte(0);
    if (lead >= 0x01 && lead <= 0x7F) {
        unit = lead;
        return 1;
    }
    // `left` is tested before the later bytes are read, so a sequence cut short at the end gives
    // 0.
    if ((lead & 0xE0) == 0xC0 && left >= 2 && IsContinuation(byte(1))) {
        // C3 A9: 0x03 << 6 | 0x29 = 0xE9.
        const auto value = static_cast<char16_t>((lead & 0x1F) << 6 | (byte(1) & 0x3F));
        // The only shorter form allowed is the zero's.
        if (value != 0 && value < 0x80) return 0;
        unit = value;
        return 2;
    }
    if ((lead & 0xF0) == 0xE0 && left >= 3 && IsContinuation(byte(1)) && IsContinuation(byte(2))) {
        const auto value = static_cast<char16_t>((lead & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F));
        // E0 80 80 would give 0 here, a value that has a shorter form.
        if (value < 0x800) return 0;
        unit = value;
        return 3;
    }
    return 0;
}

std::u16string ModifiedUtf8ToUtf16(std::string_view bytes) {
    std::u16string text;
    text.reserve(bytes.size());
    DecodeModifiedUtf8(
        bytes, [&](char16_t unit) { text += unit; }, [&](std::uint8_t) { text += u'\xFFFD'; });
    return text;
}

bool IsModifiedUtf8(std::string_view bytes) {
    bool valid = true;
    DecodeModifiedUtf8(
        bytes, [](char16_t) {}, [&](std::uint8_t) { valid = false; });
    return valid;
}

void AppendModifiedUtf8(std::string& out, char16_t unit) {
    // Zero fails this test and takes the two-byte branch, which writes C0 80.
    if (unit >= 0x01 && unit <= 0x7F) {
        out += static_cast<char>(unit);
    } else if (unit <= 0x7FF) {
        out += static_cast<char>(0xC0 | unit >> 6);
        out += static_cast<char>(0x80 | (unit & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | unit >> 12);
        out += static_cast<char>(0x80 | (unit >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (unit & 0x3F));
    }
}

std::string Utf16ToModifiedUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char16_t unit : text) AppendModifiedUtf8(out, unit);
    return out;
}

}  // namespace vel
