/*
 * Turns one offset of a method's code into a walk step, asking first for the length and then for
 * the decoded instruction, so that each failure gets its own fault and its own distance to move
 * on.
 */
#include "bytecode/instruction_walk.h"

#include "bytecode/instruction_length.h"

namespace vel {

CodeStep DecodeStep(std::span<const std::uint8_t> code, std::size_t offset) {
    CodeStep step;
    step.offset = offset;
    step.opcode = code[offset];
    InstructionSize size = InstructionLength(code, offset);
    if (!size) {
        step.fault = size.fault;
        // The size's own length is 0 after a fault, and a step of 0 would keep ForEachCodeStep at
        // this offset forever.
        step.length = 1;
        return step;
    }
    // DecodeInstruction also gives none when no length can be found, but those cases have returned
    // above, so none here means that the instruction passes the end.
    step.instruction = DecodeInstruction(code, offset);
    if (!step.instruction) {
        step.fault = DecodeFault::kRunsPastEnd;
        // A goto (3 bytes) at offset 8 of 10 bytes of code gives 2, which ends the walk.
        step.length = code.size() - offset;
        return step;
    }
    step.length = size.length;
    return step;
}

}  // namespace vel
