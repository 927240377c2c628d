// Instruction length, decoding and text over random code at every position, with a small constant
// pool for the operands that name constants; then both walks over the whole code.

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>

#include "bytecode/instruction.h"
#include "bytecode/instruction_length.h"
#include "bytecode/instruction_walk.h"
#include "text/instruction_text.h"

namespace {

// Operands are indexes into this vector, so the order of the pushes matters: slot 0 is unused, 1
// is the text, 2 the class naming it, 6 the name and type, and 7 a method reference joining 2 and
// 6.
vel::ConstantPool MakePool() {
    vel::ConstantPool pool;
    pool.emplace_back();
    pool.push_back(std::make_unique<vel::CONSTANT_Utf8_info>(u"java/lang/Object", nullptr));
    pool.push_back(std::make_unique<vel::CONSTANT_U16_info>(nullptr, vel::kTagClass, 1));
    pool.push_back(std::make_unique<vel::CONSTANT_U32U32_info>(nullptr, vel::kTagLong, 1, 2));
    // A Long takes two slots, so index 4 stays empty and the String lands at 5.
    pool.emplace_back();
    pool.push_back(std::make_unique<vel::CONSTANT_U16_info>(nullptr, vel::kTagString, 1));
    pool.push_back(std::make_unique<vel::CONSTANT_U16U16_info>(nullptr, vel::kTagNameAndType, 1, 1));
    pool.push_back(std::make_unique<vel::CONSTANT_U16U16_info>(nullptr, vel::kTagMethodref, 2, 6));
    // Both indexes point past the last slot, 8, so text for a broken reference is exercised as
    // well.
    pool.push_back(std::make_unique<vel::CONSTANT_U16U16_info>(nullptr, vel::kTagFieldref, 9, 99));
    return pool;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const vel::ConstantPool pool = MakePool();
    std::span<const std::uint8_t> code(data, size);
    // The bound is inclusive, so decoding is also tried at the very end, where no byte is left.
    for (std::size_t position = 0; position <= size; ++position) {
        vel::InstructionSize length = vel::InstructionLength(code, position);
        auto instruction = vel::DecodeInstruction(code, position);
        // The decoded bytes must be a view into the input itself, starting at position and ending
        // within it.
        if (instruction && (instruction->bytes.data() != data + position ||
                            instruction->bytes.size() > size - position)) {
            std::abort();
        }
        if (instruction && !instruction->Undefined() && length.length != instruction->bytes.size()) {
            std::abort();
        }
        // Odd positions get the pool and even ones none, so both ways of rendering run over the
        // same input.
        auto text = vel::InstructionText(code, position, position % 2 ? &pool : nullptr);
        (void)text;
    }
    // The steps tile the code; the stopping walk visits the same instructions up to its first fault.
    std::size_t next = 0;
    // Only the first fault is kept, since this walk goes on past faults while ForEachInstruction
    // stops at one.
    std::optional<std::size_t> first_fault;
    vel::ForEachCodeStep(code, [&](const vel::CodeStep& step) {
        if (step.offset != next || step.length == 0) std::abort();
        if (step.instruction.has_value() != (step.fault == vel::DecodeFault::kNone)) std::abort();
        if (step.instruction && step.instruction->bytes.size() != step.length) std::abort();
        if (step.instruction) {
            (void)vel::LocalVariableIndex(*step.instruction);
            (void)vel::ConstantPoolIndex(*step.instruction);
        }
        if (!step.instruction && !first_fault) first_fault = step.offset;
        next = step.offset + step.length;
    });
    // Together with the check that each step starts where the last ended, this proves there is no
    // gap, overlap or missing tail.
    if (next != size) std::abort();
    std::size_t visited_end = 0;
    auto failure = vel::ForEachInstruction(code, [&](const vel::Instruction& instruction) {
        visited_end = instruction.position + instruction.bytes.size();
    });
    if (failure.has_value() != first_fault.has_value()) std::abort();
    // The stopping walk must have visited everything before the fault. With a fault at offset 0
    // nothing is visited and visited_end stays 0, which still matches.
    if (failure && (failure->offset != *first_fault || visited_end != failure->offset)) std::abort();
    return 0;
}
