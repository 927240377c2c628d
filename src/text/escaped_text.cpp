/*
 * Turns bytes into escaped text by passing them to AppendUtf8Bytes.
 */
#include "text/escaped_text.h"

#include "text/utf8_text.h"

namespace vel {

std::u16string EscapedUtf8Text(std::string_view bytes) {
    std::u16string out;
    AppendUtf8Bytes(out, bytes);
    return out;
}

}  // namespace vel
