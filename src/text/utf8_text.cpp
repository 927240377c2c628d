#include "text/utf8_text.h"

#include "base/text_convert.h"
#include "text/number_format.h"

namespace vel {

void AppendUtf8Bytes(std::u16string& out, std::string_view utf8) {
    // ASCII is its own UTF-16, and it is what nearly every constant holds; only other text needs
    // the decoder (and its temporary).
    std::size_t start = out.size();
    if (AppendWidened(out, utf8)) return;
    out.resize(start);
    out += Utf8ToUtf16(utf8);
}

void AppendUtf8Text(std::u16string& out, const CONSTANT_Utf8_info& entry) { AppendUtf8Bytes(out, entry.ZeroTerminated()); }

std::optional<std::u16string> Utf8EntryText(const CONSTANT_Utf8_info* entry) {
    if (!entry) return std::nullopt;
    std::u16string text;
    AppendUtf8Text(text, *entry);
    return text;
}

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
