#pragma once
// The length of the instruction at a position of a method's code, including the padded,
// variable-length switches and the wide prefix.

#include <cstddef>
#include <cstdint>
#include <span>

namespace vel {

// Why the bytes at an offset do not decode as an instruction.
enum class DecodeFault {
    kNone,
    kUndefinedOpcode,
    kLengthCutOff,      // the bytes that decide a switch's or wide's length are not all there
    kInvalidOperands,   // an invalid switch table or widened opcode
    kRunsPastEnd,       // the length is known but the instruction does not end inside the code
};

// The length of an instruction, or the fault that leaves it without one.
struct InstructionSize {
    std::size_t length = 0;  // 0 exactly when there is a fault
    DecodeFault fault = DecodeFault::kNone;

    explicit operator bool() const { return fault == DecodeFault::kNone; }
    friend bool operator==(const InstructionSize&, const InstructionSize&) = default;
};

// The length of the instruction that starts at `position`; kLengthCutOff also for a position that
// is not inside the code. A length only says how long the instruction is: a caller that steps
// through the code must check that position + length does not pass the end (kRunsPastEnd is not
// given here).
InstructionSize InstructionLength(std::span<const std::uint8_t> code, std::size_t position);

// The number of padding bytes after a switch opcode at `position`, so that its operands start at a
// multiple of 4 counted from the start of the code.
inline std::size_t SwitchPadding(std::size_t position) { return 3 - position % 4; }

// Whether wide may precede `opcode`: the loads and stores with an index operand, ret and iinc.
bool CanBeWidened(std::uint8_t opcode);

}  // namespace vel
