#pragma once
// The length of the instruction at a position of a method's code, including the padded,
// variable-length switches and the wide prefix.

#include <cstddef>
#include <cstdint>
#include <span>

namespace vel {

// The negative results of InstructionLength.
inline constexpr int kInstructionTruncated = -1;        // the bytes that decide the length are not all there
inline constexpr int kInstructionUndefined = -2;        // undefined opcode
inline constexpr int kInstructionUnknownVariable = -3;  // a computed length the routine does not know
inline constexpr int kInstructionInvalid = -4;          // invalid switch or wide operands

// The length of the instruction that starts at `position`, or one of the negative results above.
// A length only says how long the instruction is: a caller that steps through the code must check
// that position + length does not pass the end.
int InstructionLength(std::span<const std::uint8_t> code, std::size_t position);

// The number of padding bytes after a switch opcode at `position`, so that its operands start at a
// multiple of 4 counted from the start of the code.
inline std::size_t SwitchPadding(std::size_t position) { return 3 - position % 4; }

// Whether wide may precede `opcode`: the loads and stores with an index operand, ret and iinc.
bool CanBeWidened(std::uint8_t opcode);

}  // namespace vel
