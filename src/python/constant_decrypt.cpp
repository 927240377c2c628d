#include "python/constant_decrypt.h"

#include <algorithm>
#include <string_view>

#include "base/text_convert.h"
#include "model/constant_pool.h"
#include "python/script_runner.h"

namespace vel {

bool DecryptConstants(const PythonBridge& bridge, UserInteraction& interaction, CLogger* logger, OwnerWindow owner,
                      const ConstantPool& pool, std::span<const std::uint16_t> indexes, std::string& script,
                      const std::function<void(DecryptedConstant)>& each) {
    for (std::uint16_t index : indexes) {
        const CONSTANT_Utf8_info* entry = Utf8At(pool, index);
        if (!entry) continue;
        if (auto result = DecryptUtf8Entry(bridge, interaction, logger, owner, *entry, script)) {
            each({index, std::move(result)});
            continue;
        }
        if (interaction.ShowMessage(owner, u"Error", u"Python error detected. Do you want to continue ?",
                                    MessageIcon::kQuestion, MessageButtons::kYesNo) != MessageAnswer::kYes) {
            return false;
        }
    }
    return true;
}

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
