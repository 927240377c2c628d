/*
 * Owns a ConstantPool and fills it with hand-made entries, so that a text test gets real indices
 * without any class file bytes. Add is the one way into the pool: U16, Pair and Wide choose the
 * info class by the shape of the operands, and the helpers named after constants put the right tag
 * on top. Tags, kinds and indices go in unchecked, so a test can build odd entries too.
 */
#pragma once
// Builds constant pools entry by entry for the text tests. Each call appends one entry (two slots
// for Long and Double) and gives its index; the helpers that need a name append its Utf8 entry
// first.

#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "model/constant_pool.h"

namespace vel::test {

class PoolBuilder {
public:
    // The empty element keeps positions equal to constant pool indices, which start at 1 in the
    // class file format.
    PoolBuilder() { pool_.emplace_back(); }  // slot 0 is never used

    ConstantPool& pool() { return pool_; }

    std::uint16_t Add(std::unique_ptr<cp_info> entry) { return AppendConstant(pool_, std::move(entry)); }
    std::uint16_t Utf8(std::u16string_view text) { return Add(std::make_unique<CONSTANT_Utf8_info>(text, nullptr)); }
    // Raw string bytes, which need not be valid UTF-8.
    std::uint16_t Utf8Bytes(std::string_view bytes) {
        // The length comes from the view, so a zero byte inside `bytes` does not end the text.
        return Add(std::make_unique<CONSTANT_Utf8_info>(
            nullptr, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())));
    }
    std::uint16_t U16(std::uint8_t tag, std::uint16_t value) {
        return Add(std::make_unique<CONSTANT_U16_info>(nullptr, tag, value));
    }
    std::uint16_t Pair(std::uint8_t tag, std::uint16_t first, std::uint16_t second) {
        return Add(std::make_unique<CONSTANT_U16U16_info>(nullptr, tag, first, second));
    }
    std::uint16_t Integer(std::int32_t value) {
        return Add(std::make_unique<CONSTANT_U32_info>(nullptr, kTagInteger, static_cast<std::uint32_t>(value)));
    }
    std::uint16_t Float(float value) {
        // Keeps the exact bits, so -0.0f stays apart from 0.0f: 1.0f is stored as 0x3F800000.
        return Add(std::make_unique<CONSTANT_U32_info>(nullptr, kTagFloat, std::bit_cast<std::uint32_t>(value)));
    }
    std::uint16_t Long(std::int64_t value) { return Wide(kTagLong, static_cast<std::uint64_t>(value)); }
    std::uint16_t Double(double value) { return Wide(kTagDouble, std::bit_cast<std::uint64_t>(value)); }
    std::uint16_t Class(std::u16string_view name) { return U16(kTagClass, Utf8(name)); }
    std::uint16_t String(std::u16string_view text) { return U16(kTagString, Utf8(text)); }
    std::uint16_t NameAndType(std::u16string_view name, std::u16string_view descriptor) {
        // The name gets a statement of its own because C++ leaves the evaluation order of
        // arguments open. With both Utf8 calls inside Pair, the indices could differ between
        // compilers.
        std::uint16_t name_index = Utf8(name);
        return Pair(kTagNameAndType, name_index, Utf8(descriptor));
    }
    std::uint16_t Ref(std::uint8_t tag, std::u16string_view class_name, std::u16string_view name,
                      std::u16string_view descriptor) {
        // In an empty builder the class name gets 1, the Class 2, the name 3, the descriptor 4,
        // the NameAndType 5 and the reference itself 6, which is the index returned.
        std::uint16_t class_index = Class(class_name);
        return Pair(tag, class_index, NameAndType(name, descriptor));
    }

    std::uint16_t MethodHandle(std::uint8_t kind, std::uint16_t reference_index) {
        return Add(std::make_unique<CONSTANT_U8U16_info>(nullptr, kTagMethodHandle, kind, reference_index));
    }
    std::uint16_t MethodType(std::u16string_view descriptor) { return U16(kTagMethodType, Utf8(descriptor)); }
    // Dynamic or InvokeDynamic; `bootstrap` counts in the BootstrapMethods attribute.
    std::uint16_t Dynamic(std::uint8_t tag, std::uint16_t bootstrap, std::u16string_view name,
                          std::u16string_view descriptor) {
        return Pair(tag, bootstrap, NameAndType(name, descriptor));
    }
    std::uint16_t Module(std::u16string_view name) { return U16(kTagModule, Utf8(name)); }
    std::uint16_t Package(std::u16string_view name) { return U16(kTagPackage, Utf8(name)); }

private:
    std::uint16_t Wide(std::uint8_t tag, std::uint64_t bits) {
        // The high half goes first, as in the class file: Long(1) gives the halves 0 and 1.
        return Add(std::make_unique<CONSTANT_U32U32_info>(nullptr, tag, static_cast<std::uint32_t>(bits >> 32),
                                                          static_cast<std::uint32_t>(bits)));
    }

    ConstantPool pool_;
};

}  // namespace vel::test
