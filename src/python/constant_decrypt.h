#pragma once
// Applying a decryption script to Utf8 constants of a class: one constant in place, or many at
// once, each new constant taking its old one's slot.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/logger.h"
#include "base/user_interaction.h"
#include "model/class_file.h"
#include "python/python_bridge.h"

namespace vel {

struct DecryptedConstant {
    std::uint16_t index;
    std::unique_ptr<CONSTANT_Utf8_info> entry;
};

// Why a decrypted string cannot be stored: it is not modified UTF-8 (a zero byte, a byte from 0xF0
// to 0xFF, a sequence cut short or written longer than it must be), and the Java VM refuses to
// load a class with such a constant. The message names the first byte that starts no valid
// sequence and, when given, the constant's index; none when the string can be stored.
std::optional<std::u16string> UnstorableDecryption(const CONSTANT_Utf8_info& result,
                                                   std::optional<std::uint16_t> index = std::nullopt);

// Puts each new constant into the slot of its index, in order (the old constant is deleted), and
// empties `decrypted`; false, storing nothing, when an index is no slot of the pool.
bool StoreDecryptedConstants(CClassFile& klass, std::vector<DecryptedConstant>& decrypted);

// Gives the Utf8 constant at `index` the bytes of `result` (the constant stays in its slot); false
// when the slot holds no Utf8 constant.
bool ReplaceUtf8Bytes(CClassFile& klass, std::uint16_t index, const CONSTANT_Utf8_info& result);

}  // namespace vel
