#pragma once
// The structure of a method's code that the JVM checks before any type: every instruction decodes
// and lies inside the code, every branch, switch and jsr target is the start of an instruction, and
// every exception table range and handler lies on instruction starts. Throws VerifyFailure (the
// JVM's ClassFormatError or VerifyError reason) for the first fault.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "bytecode/instruction.h"
#include "model/code_attribute.h"

namespace vel {

struct HandlerEntry {
    std::size_t start = 0;
    std::size_t end = 0;
    std::size_t handler = 0;
    std::uint16_t catch_type = 0;  // 0: any exception
};

struct CodeLayout {
    std::vector<Instruction> instructions;  // in code order; they view the code's bytes
    std::vector<std::int32_t> index_at;     // for each code offset: the instruction starting there, or -1
    std::vector<HandlerEntry> handlers;

    // The instruction that starts at `offset`; none for an offset inside one or outside the code.
    std::optional<std::size_t> IndexAt(std::int64_t offset) const {
        if (offset < 0 || static_cast<std::uint64_t>(offset) >= index_at.size()) return std::nullopt;
        const std::int32_t index = index_at[static_cast<std::size_t>(offset)];
        if (index < 0) return std::nullopt;
        return static_cast<std::size_t>(index);
    }
};

// Whether ReadCodeLayout checks that jumps land on instructions: type inference needs it; type
// checking does not (such a jump finds no frame, and the JVM says so).
enum class JumpCheck { kTargets, kNone };

CodeLayout ReadCodeLayout(const CAttrCode& code, JumpCheck jumps = JumpCheck::kTargets);

// The instruction's opcode; after wide, the widened one.
inline std::uint8_t OpcodeOf(const Instruction& instruction) {
    return instruction.wide ? instruction.bytes[1] : instruction.bytes[0];
}

// The offsets a branch, switch, jsr or goto can go to (not the next instruction); they may lie
// outside the code (before it too) when no check has been made.
std::vector<std::int64_t> JumpTargets(const Instruction& instruction);

// Whether the next instruction can run after this one directly: not after goto, the returns,
// athrow, the switches, jsr (it comes back through ret) and ret.
bool FallsThrough(const Instruction& instruction);

}  // namespace vel
