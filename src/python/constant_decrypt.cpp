/*
 * Checks decrypted strings and puts them into a class's constant pool. UnstorableDecryption
 * explains why a result cannot be a Utf8 constant, while the two storing functions do not check
 * the text themselves, so the check belongs before them.
 */
#include "python/constant_decrypt.h"

#include <string_view>

#include "base/modified_utf8.h"
#include "base/text_convert.h"
#include "model/constant_pool.h"

namespace vel {

std::optional<std::u16string> UnstorableDecryption(const CONSTANT_Utf8_info& result,
                                                   std::optional<std::uint16_t> index) {
    const std::string_view text = result.String();
    std::size_t at = 0;
    char16_t unit = 0;
    while (std::size_t length = ModifiedUtf8SequenceAt(text, at, unit)) at += length;
    // The scan reached the end, so the whole text is well formed; an empty string also passes.
    if (at == text.size()) return std::nullopt;
    const auto byte = static_cast<unsigned char>(text[at]);
    std::u16string message = u"The decrypted string";
    if (index) message += u" of constant " + AsciiToUtf16(std::to_string(*index));
    if (byte == 0) {
        message += u" holds a zero byte";
    } else if (byte >= 0xF0) {
        message += u" holds a byte from 0xF0 to 0xFF";
    } else {
        static constexpr char kHex[] = "0123456789ABCDEF";
        const char hex[] = {kHex[byte >> 4], kHex[byte & 0xF]};
        // The array has no terminating zero, so its length of 2 is passed along.
        message += u" holds the byte 0x" + AsciiToUtf16({hex, 2}) +
                   u", which starts no modified UTF-8 sequence,";
    }
    message += u" at position " + AsciiToUtf16(std::to_string(at)) +
               u", which a Utf8 constant cannot hold: the Java VM would refuse to load the class. (The zero "
               u"byte that ends the script's input is not part of the string.) Nothing was saved.";
    return message;
}

bool StoreDecryptedConstants(CClassFile& klass, std::vector<DecryptedConstant>& decrypted) {
    ConstantPool& pool = klass.Pool();
    // All indexes are checked before the first entry is moved, so a false result leaves both the
    // pool and the list unchanged. Slot 0 is never a valid target.
    for (const DecryptedConstant& constant : decrypted) {
        if (constant.index == 0 || constant.index >= pool.size()) return false;
    }
    for (DecryptedConstant& constant : decrypted) pool[constant.index] = std::move(constant.entry);
    decrypted.clear();
    return true;
}

bool ReplaceUtf8Bytes(CClassFile& klass, std::uint16_t index, const CONSTANT_Utf8_info& result) {
    auto* target = ConstantAs<CONSTANT_Utf8_info>(klass.Pool(), index, kTagUtf8);
    if (!target) return false;
    // Changes the existing entry in place instead of putting a new one in its slot, as
    // StoreDecryptedConstants does.
    target->Bytes() = result.Bytes();
    return true;
}

}  // namespace vel
