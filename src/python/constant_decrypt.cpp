#include "python/constant_decrypt.h"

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
