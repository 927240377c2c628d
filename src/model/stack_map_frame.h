#pragma once
// One frame of the StackMap attribute in its CLDC form: offset (u2), number_of_locals (u2), the
// locals, number_of_stack_items (u2), the stack items. Each item is a verification type: a tag
// alone (0 to 6) or a tag followed by a u2 (7 Object: a constant pool index; 8 Uninitialized: a
// code offset).

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "model/value_structs.h"

namespace vel {

using VerificationType = uX_dynStruct<unsigned char>;
using VerificationTypeWithIndex = uXuX_dynStruct<unsigned char, unsigned short>;

inline constexpr std::uint8_t kVerificationObject = 7;
inline constexpr std::uint8_t kVerificationUninitialized = 8;

// The names of tags 0 to 8, as logged when a type is read.
extern const std::array<const char*, 9> kVerificationTypeNames;

// Builds the verification type at the start of `bytes`; none for no bytes, an unknown tag or a
// short tag-and-u2 type.
std::unique_ptr<VerificationType> CreateVerificationType(std::span<const std::uint8_t> bytes, CLogger* logger,
                                                         const ConstantPool* pool);

class stack_map_frame_cldc final : public CDynamicStructWithCP {
public:
    using Types = std::vector<std::unique_ptr<VerificationType>>;

    stack_map_frame_cldc(CLogger* logger, const ConstantPool* pool, std::uint16_t offset)
        : CDynamicStructWithCP(logger, pool), offset_(offset) {}
    stack_map_frame_cldc(std::span<const std::uint8_t> bytes, const ConstantPool* pool, CLogger* logger);

    bool Write(std::span<std::uint8_t> out) const override;
    std::uint32_t Size() const override;

    std::uint16_t Offset() const { return offset_; }
    void SetOffset(std::uint16_t offset) { offset_ = offset; }
    Types& Locals() { return locals_; }
    const Types& Locals() const { return locals_; }
    Types& Stack() { return stack_; }
    const Types& Stack() const { return stack_; }

private:
    bool ReadTypes(Types& types, std::uint16_t count, std::span<const std::uint8_t> bytes, std::size_t& position);

    std::uint16_t offset_ = 0;
    Types locals_;
    Types stack_;
};

}  // namespace vel
