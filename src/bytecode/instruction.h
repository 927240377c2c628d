#pragma once
// Decoding one instruction of a method's code: its bytes, the opcode table row that says what its
// operands mean, and the tables of the two switches. Rendering lives in the text layer.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "bytecode/opcode_table.h"

namespace vel {

// The bytes of `bytes` from `from` on; empty when `from` is past the end.
inline std::span<const std::uint8_t> BytesFrom(std::span<const std::uint8_t> bytes, std::size_t from) {
    return from < bytes.size() ? bytes.subspan(from) : std::span<const std::uint8_t>{};
}

struct Instruction {
    std::size_t position = 0;
    // The whole instruction, from its opcode (or its wide prefix) to its last operand byte; just
    // the opcode for an undefined one.
    std::span<const std::uint8_t> bytes;
    // The row of the opcode; after wide, the row of the widened opcode.
    const OpcodeInfo* row = nullptr;
    bool wide = false;

    // The bytes after the opcode (after wide and the widened opcode).
    std::span<const std::uint8_t> Operands() const { return BytesFrom(bytes, wide ? 2 : 1); }
    bool Undefined() const { return row->length == kLengthUndefined; }
};

// The instruction at `position`. An undefined opcode decodes as a one-byte instruction whose row
// has length kLengthUndefined. None when the position is not inside the code, the instruction's
// length cannot be found (a cut-off switch header or wide, invalid switch or wide operands) or the
// instruction does not lie wholly inside the code.
std::optional<Instruction> DecodeInstruction(std::span<const std::uint8_t> code, std::size_t position);

// The operands of a tableswitch that DecodeInstruction gave: default, low, high and one offset
// for each value from low to high. Offsets count from the switch's own position.
class TableSwitch {
public:
    // `instruction` is a tableswitch from DecodeInstruction (for anything else, every field reads 0).
    explicit TableSwitch(const Instruction& instruction);

    std::int32_t DefaultOffset() const { return default_offset_; }
    std::int32_t Low() const { return low_; }
    std::int32_t High() const { return high_; }
    std::size_t Count() const { return offsets_.size() / 4; }
    std::int32_t Offset(std::size_t i) const;

private:
    std::int32_t default_offset_ = 0;
    std::int32_t low_ = 0;
    std::int32_t high_ = 0;
    std::span<const std::uint8_t> offsets_;
};

// The operands of a lookupswitch that DecodeInstruction gave: default and the (key, offset) pairs.
class LookupSwitch {
public:
    // `instruction` is a lookupswitch from DecodeInstruction (for anything else, every field reads 0).
    explicit LookupSwitch(const Instruction& instruction);

    std::int32_t DefaultOffset() const { return default_offset_; }
    std::size_t Count() const { return pairs_.size() / 8; }
    std::int32_t Key(std::size_t i) const;
    std::int32_t Offset(std::size_t i) const;

private:
    std::int32_t default_offset_ = 0;
    std::span<const std::uint8_t> pairs_;
};

// The local variable an instruction loads, stores, increments or returns to: the operand byte, the u2
// after wide, or the number that the _0 to _3 forms carry in their name. None for every other
// instruction.
std::optional<std::uint16_t> LocalVariableIndex(const Instruction& instruction);

// The constant pool index an instruction names: one byte for ldc, two for the others the opcode
// table marks. None for an instruction without a constant operand.
std::optional<std::uint16_t> ConstantPoolIndex(const Instruction& instruction);

// A branch target: the instruction's position plus a signed offset. Computed in 64 bits, so that
// no offset wraps; a target may lie outside the code.
inline std::int64_t BranchTarget(std::size_t position, std::int32_t offset) {
    return static_cast<std::int64_t>(position) + offset;
}

}  // namespace vel
