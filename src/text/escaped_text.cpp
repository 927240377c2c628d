#include "text/escaped_text.h"

#include "text/utf8_text.h"

namespace vel {
namespace {

bool NeedsEscape(unsigned char c) { return c < 0x20 || c == 0x7F || c == '\\'; }

void AppendEscape(std::u16string& out, unsigned char c) {
    static constexpr char16_t kNamed[] = u"0......abtnvfr";  // by value, 0 to 13; '.' has no name
    out += u'\\';
    if (c == '\\') {
        out += u'\\';
    } else if (c < 14 && kNamed[c] != u'.') {
        out += kNamed[c];
    } else {
        static constexpr char16_t kHex[] = u"0123456789ABCDEF";
        out += u'x';
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
}

}  // namespace

std::u16string EscapedUtf8Text(std::string_view bytes) {
    std::u16string out;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= bytes.size(); ++i) {
        if (i < bytes.size() && !NeedsEscape(static_cast<unsigned char>(bytes[i]))) continue;
        // The run before the escape holds no zero, as the decoder needs.
        AppendUtf8Bytes(out, bytes.substr(start, i - start));
        if (i < bytes.size()) AppendEscape(out, static_cast<unsigned char>(bytes[i]));
        start = i + 1;
    }
    return out;
}

}  // namespace vel
