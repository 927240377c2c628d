/*
 * Decodes single instructions out of a method's code and reads their operands. DecodeInstruction
 * fixes an instruction's bytes and its opcode row, and the switch readers and index lookups then
 * work from those alone. The instruction's position matters to the switches, because their padding
 * is computed from it.
 */
#include "bytecode/instruction.h"

#include "base/byte_reader.h"
#include "bytecode/instruction_length.h"

namespace vel {

namespace {

std::int32_t S4At(std::span<const std::uint8_t> bytes, std::size_t offset) {
    ByteReader reader(bytes, offset);
    return static_cast<std::int32_t>(reader.U4());
}

// The switch's fields after the opcode and its padding.
std::span<const std::uint8_t> SwitchFields(const Instruction& instruction) {
    return BytesFrom(instruction.bytes, 1 + SwitchPadding(instruction.position));
}

}  // namespace

std::optional<Instruction> DecodeInstruction(std::span<const std::uint8_t> code, std::size_t position) {
    InstructionSize size = InstructionLength(code, position);
    // An undefined opcode still gives a one-byte instruction, so a result alone does not mean that
    // the opcode is defined.
    if (size.fault == DecodeFault::kUndefinedOpcode) return Instruction{position, code.subspan(position, 1), &OpcodeRow(code[position])};
    if (!size || size.length > code.size() - position) return std::nullopt;
    Instruction instruction{position, code.subspan(position, size.length), &OpcodeRow(code[position])};
    if (code[position] == kOpWide) {
        instruction.wide = true;
        // The row becomes the widened opcode's while bytes[0] stays wide, so code that needs the
        // real opcode of a wide instruction reads bytes[1].
        instruction.row = &OpcodeRow(code[position + 1]);
    }
    return instruction;
}

TableSwitch::TableSwitch(const Instruction& instruction) {
    auto fields = SwitchFields(instruction);
    default_offset_ = S4At(fields, 0);
    low_ = S4At(fields, 4);
    high_ = S4At(fields, 8);
    offsets_ = BytesFrom(fields, 12);
}

// Entry i belongs to the value low + i: with low 5, i = 2 is case 7, at byte 8.
std::int32_t TableSwitch::Offset(std::size_t i) const { return S4At(offsets_, 4 * i); }

LookupSwitch::LookupSwitch(const Instruction& instruction) {
    auto fields = SwitchFields(instruction);
    default_offset_ = S4At(fields, 0);
    // Skips the default and npairs, 4 bytes each.
    pairs_ = BytesFrom(fields, 8);
}

std::optional<std::uint16_t> LocalVariableIndex(const Instruction& instruction) {
    const OpcodeInfo& row = *instruction.row;
    ByteReader operands(instruction.Operands());
    // Must come first: the row describes the narrow form, whose index is one byte, but after wide
    // it takes two.
    if (instruction.wide) return operands.U2();
    if (row.operand_kinds & kOperandLocal8) return operands.U1();
    // The short forms (iload_0 ... astore_3) have no operand; their variable ends their name.
    if (row.local_type != kLocalNone) return static_cast<std::uint16_t>(row.mnemonic.back() - u'0');
    return std::nullopt;
}

// Reads just the index, widening a one-byte one; operands after it are left alone.
std::optional<std::uint16_t> ConstantPoolIndex(const Instruction& instruction) {
    std::uint32_t kinds = instruction.row->operand_kinds;
    ByteReader operands(instruction.Operands());
    if (kinds & kOperandConstant8) return operands.U1();
    if (kinds & kOperandConstant16) return operands.U2();
    return std::nullopt;
}

// A pair takes 8 bytes, key first: pair 1 has its key at 8 and its offset at 12.
std::int32_t LookupSwitch::Key(std::size_t i) const { return S4At(pairs_, 8 * i); }
std::int32_t LookupSwitch::Offset(std::size_t i) const { return S4At(pairs_, 8 * i + 4); }

}  // namespace vel
