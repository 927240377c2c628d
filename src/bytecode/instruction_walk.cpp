#include "bytecode/instruction_walk.h"

#include "bytecode/instruction_length.h"

namespace vel {

namespace {

DecodeFault FaultOfLength(int length) {
    switch (length) {
        case kInstructionUndefined: return DecodeFault::kUndefinedOpcode;
        case kInstructionTruncated: return DecodeFault::kLengthCutOff;
        default: return DecodeFault::kInvalidOperands;
    }
}

}  // namespace

CodeStep DecodeStep(std::span<const std::uint8_t> code, std::size_t offset) {
    CodeStep step;
    step.offset = offset;
    step.opcode = code[offset];
    int length = InstructionLength(code, offset);
    if (length < 1) {
        step.fault = FaultOfLength(length);
        step.length = 1;
        return step;
    }
    step.instruction = DecodeInstruction(code, offset);
    if (!step.instruction) {
        step.fault = DecodeFault::kRunsPastEnd;
        step.length = code.size() - offset;
        return step;
    }
    step.length = static_cast<std::size_t>(length);
    return step;
}

}  // namespace vel
