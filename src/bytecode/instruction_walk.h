#pragma once
// Walking a method's code from its first byte to its last, one instruction at a time. The texts of
// Code attributes, the disassembly file, the local-variable analysis, the references search and
// the code listing all go through here, so that they agree on where every instruction starts.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "bytecode/instruction.h"
#include "bytecode/instruction_length.h"

namespace vel {

// One step of the walk: the instruction at `offset`, or the fault that stops it from decoding.
struct CodeStep {
    std::size_t offset = 0;
    std::uint8_t opcode = 0;  // the byte at `offset` (wide for a widened instruction)
    std::optional<Instruction> instruction;  // set exactly when `fault` is kNone
    DecodeFault fault = DecodeFault::kNone;
    // How far the walk moves on: the instruction's length; one byte after a fault whose length is
    // unknown, so that the walk resumes at the next byte; the rest of the code after kRunsPastEnd.
    std::size_t length = 0;
};

// The step at `offset`, which must lie inside the code.
CodeStep DecodeStep(std::span<const std::uint8_t> code, std::size_t offset);

// Calls `visit(const CodeStep&)` for every step from the start of the code to its end, faults
// included: what a listing shows, one row per step.
template <typename Visit>
void ForEachCodeStep(std::span<const std::uint8_t> code, Visit&& visit) {
    for (std::size_t offset = 0; offset < code.size();) {
        CodeStep step = DecodeStep(code, offset);
        visit(static_cast<const CodeStep&>(step));
        offset += step.length;
    }
}

// Where a walk stopped and why.
struct DecodeFailure {
    std::size_t offset;
    DecodeFault fault;
};

// Calls `visit(const Instruction&)` for every instruction in order. Stops at the first bytes that do
// not decode and gives their offset and fault; none when the whole code decoded.
template <typename Visit>
std::optional<DecodeFailure> ForEachInstruction(std::span<const std::uint8_t> code, Visit&& visit) {
    for (std::size_t offset = 0; offset < code.size();) {
        CodeStep step = DecodeStep(code, offset);
        if (!step.instruction) return DecodeFailure{offset, step.fault};
        visit(static_cast<const Instruction&>(*step.instruction));
        offset += step.length;
    }
    return std::nullopt;
}

}  // namespace vel
