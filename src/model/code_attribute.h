#pragma once
// The body of the Code attribute: max_stack, max_locals, the bytecode, the exception table and the
// Code attribute's own attributes.

#include <cstdint>
#include <memory>
#include <vector>

#include "model/attribute_info.h"
#include "model/table_entries.h"

namespace vel {

// How deep Code attributes may stand inside the attribute lists of Code attributes; deeper ones
// fail to read.
inline constexpr int kMaxCodeNesting = 16;

class CAttrCode final : public CDynamicStructWithCP {
public:
    using ExceptionTable = std::vector<std::unique_ptr<exception_entry>>;

    CAttrCode(CLogger* logger, const ConstantPool* pool) : CDynamicStructWithCP(logger, pool) {}
    // Reading: `bytes` starts at max_stack and runs to the end of the available input.
    CAttrCode(std::span<const std::uint8_t> bytes, const ConstantPool* pool, CLogger* logger);

    bool Write(std::span<std::uint8_t> out) const override;
    std::uint32_t Size() const override;

    std::uint16_t MaxStack() const { return max_stack_; }
    void SetMaxStack(std::uint16_t v) { max_stack_ = v; }
    std::uint16_t MaxLocals() const { return max_locals_; }
    void SetMaxLocals(std::uint16_t v) { max_locals_ = v; }
    std::vector<std::uint8_t>& Code() { return code_; }
    const std::vector<std::uint8_t>& Code() const { return code_; }
    ExceptionTable& Exceptions() { return exceptions_; }
    const ExceptionTable& Exceptions() const { return exceptions_; }
    AttributeList& Attributes() { return attributes_; }
    const AttributeList& Attributes() const { return attributes_; }

private:
    std::uint16_t max_stack_ = 0;
    std::uint16_t max_locals_ = 0;
    std::vector<std::uint8_t> code_;
    ExceptionTable exceptions_;
    AttributeList attributes_;
};

}  // namespace vel
