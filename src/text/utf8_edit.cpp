/*
 * Turns the editor's text into a new Utf8 entry or a refusal; the size limit is checked on the
 * encoded bytes, not on the characters typed.
 */
#include "text/utf8_edit.h"

#include "text/utf8_text.h"

namespace vel {

Utf8Edit MakeEditedUtf8(std::u16string_view text, CLogger* logger) {
    Utf8TextBytes read = ParseUtf8Text(text);
    if (!read.error.empty()) return {nullptr, std::move(read.error)};
    if (read.bytes.size() > kMaxUtf8Bytes) return {nullptr, std::u16string(kUtf8TooLongMessage)};
    return {std::make_unique<CONSTANT_Utf8_info>(
                logger, std::span(reinterpret_cast<const std::uint8_t*>(read.bytes.data()), read.bytes.size())),
            {}};
}

}  // namespace vel
