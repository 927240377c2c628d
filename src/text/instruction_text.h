#pragma once
// One line of disassembly for the instruction at a position of a method's code: the mnemonic,
// blanks up to column 20, and the operands (constant pool operands resolved to their value text
// when a constant pool is given, local variables as "local.", branch targets as absolute "pos."
// offsets). The code listing, the patch editor and the disassembly file show exactly this text.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "bytecode/instruction.h"
#include "model/constant_pool.h"

namespace vel {

// The column at which operands start.
inline constexpr std::size_t kOperandColumn = 20;

// Appends the text of a decoded instruction.
void AppendInstructionText(std::u16string& out, const Instruction& instruction, const ConstantPool* pool);

// Appends the text of the instruction at `position`. False, with nothing appended, when the position is not inside the
// code, the instruction is cut off by the end of the code, or a wide or switch instruction is
// invalid. An undefined opcode reads "undefined opcode".
bool AppendInstructionText(std::u16string& out, std::span<const std::uint8_t> code, std::size_t position,
                           const ConstantPool* pool);

std::optional<std::u16string> InstructionText(std::span<const std::uint8_t> code, std::size_t position,
                                              const ConstantPool* pool);

}  // namespace vel
