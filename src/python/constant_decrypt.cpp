#include "python/constant_decrypt.h"

#include <algorithm>
#include <string_view>

#include "base/text_convert.h"
#include "model/constant_pool.h"

namespace vel {

std::optional<std::u16string> UnstorableDecryption(const CONSTANT_Utf8_info& result,
                                                   std::optional<std::uint16_t> index) {
    const std::string_view text = result.String();
    const auto forbidden =
        std::ranges::find_if(text, [](char c) { return c == 0 || static_cast<unsigned char>(c) >= 0xF0; });
    if (forbidden == text.end()) return std::nullopt;
    std::u16string message = u"The decrypted string";
    if (index) message += u" of constant " + AsciiToUtf16(std::to_string(*index));
    message += *forbidden == 0 ? u" holds a zero byte" : u" holds a byte from 0xF0 to 0xFF";
    message += u" at position " + AsciiToUtf16(std::to_string(forbidden - text.begin())) +
               u", which a Utf8 constant cannot hold: the Java VM would refuse to load the class. (The zero "
               u"byte that ends the script's input is not part of the string.) Nothing was saved.";
    return message;
}

void StoreDecryptedConstants(CClassFile& klass, std::vector<DecryptedConstant>& decrypted) {
    ConstantPool& pool = klass.Pool();
    for (DecryptedConstant& constant : decrypted) {
        if (constant.index < pool.size()) pool[constant.index] = std::move(constant.entry);
    }
    if (!decrypted.empty()) klass.SetModified();
    decrypted.clear();
}

void ReplaceUtf8Bytes(CClassFile& klass, CONSTANT_Utf8_info& target, const CONSTANT_Utf8_info& result) {
    target.Bytes() = result.Bytes();
    klass.SetModified();
}

}  // namespace vel
