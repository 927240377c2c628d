/*
 * Converts text between UTF-8 and UTF-16, repairing bad input in one direction and refusing it in
 * the other.
 */
#include "base/text_convert.h"

#include <utf8.h>

#include <iterator>

namespace vel {

std::u16string Utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    if (utf8::is_valid(utf8.begin(), utf8.end())) {
        utf8::unchecked::utf8to16(utf8.begin(), utf8.end(), std::back_inserter(out));
        return out;
    }
    // The unchecked conversion requires valid UTF-8, so a repaired copy is made first; valid input
    // skips this copy.
    std::string repaired;
    repaired.reserve(utf8.size() + 8);
    utf8::replace_invalid(utf8.begin(), utf8.end(), std::back_inserter(repaired), 0xFFFD);
    utf8::unchecked::utf8to16(repaired.begin(), repaired.end(), std::back_inserter(out));
    return out;
}

std::optional<std::string> Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    try {
        // The checked conversion throws on an unpaired surrogate; the partial output is then
        // dropped.
        utf8::utf16to8(text.begin(), text.end(), std::back_inserter(out));
    } catch (const utf8::exception&) {
        return std::nullopt;
    }
    return out;
}

std::u16string AsciiToUtf16(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

}  // namespace vel
