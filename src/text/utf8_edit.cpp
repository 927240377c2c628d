#include "text/utf8_edit.h"

#include "base/text_convert.h"

namespace vel {

Utf8Edit MakeEditedUtf8(const CONSTANT_Utf8_info& original, std::u16string_view shown, std::u16string_view text,
                        CLogger* logger) {
    if (text == shown) {
        const std::string_view bytes = original.String();
        return {std::make_unique<CONSTANT_Utf8_info>(
                    logger, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())),
                {}};
    }
    std::optional<std::string> encoded = Utf16ToUtf8(text);
    if (!encoded) return {nullptr, kUtf8NotConvertibleMessage};
    if (encoded->size() > kMaxUtf8Bytes) return {nullptr, kUtf8TooLongMessage};
    auto entry = std::make_unique<CONSTANT_Utf8_info>(
        logger, std::span(reinterpret_cast<const std::uint8_t*>(encoded->data()), encoded->size()));
    if (entry->error()) return {nullptr, kUtf8NotConvertibleMessage};
    return {std::move(entry), {}};
}

}  // namespace vel
