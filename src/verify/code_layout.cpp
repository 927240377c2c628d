/*
 * Decodes a method's code into a CodeLayout and refuses structural faults on the way.
 * ReadCodeLayout first walks the bytes to fill the instruction list and the offset index; the
 * checks of jumps and exception handlers run afterwards, since both look offsets up in that
 * finished index. JumpTargets and FallsThrough describe the control flow of a single instruction
 * and need no layout.
 */
#include "verify/code_layout.h"

#include <string>

#include "bytecode/code_relocation.h"
#include "bytecode/instruction_walk.h"
#include "bytecode/opcode_table.h"
#include "verify/verify_failure.h"

namespace vel {
namespace {

std::string HexByte(std::uint8_t value) {
    constexpr char kDigits[] = "0123456789abcdef";
    return {kDigits[value >> 4], kDigits[value & 0xF]};
}

// A target may lie ahead of its jump, so this can run only once the whole code has been indexed.
void CheckTargets(const CodeLayout& layout, const Instruction& instruction) {
    for (std::int64_t target : JumpTargets(instruction)) {
        if (!layout.IndexAt(target)) Refuse(instruction.position, "Illegal target of jump or branch");
    }
}

void CheckHandlers(const CAttrCode& code, CodeLayout& layout) {
    const std::size_t length = code.Code().size();
    for (const auto& entry : code.Exceptions()) {
        HandlerEntry handler{entry->StartPc(), entry->EndPc(), entry->HandlerPc(), entry->CatchType()};
        // The end is exclusive and may equal the code length, an offset for which IndexAt finds
        // nothing. In code of 20 bytes, a range from 4 to 20 covers the tail and is accepted.
        const bool end_ok = handler.end == length || layout.IndexAt(handler.end);
        if (!layout.IndexAt(handler.start) || !end_ok || handler.start >= handler.end) {
            Refuse(handler.start, "Illegal exception table range");
        }
        if (!layout.IndexAt(handler.handler)) Refuse(handler.handler, "Illegal exception table handler");
        // The order of the table is kept, because the JVM takes the first entry that matches.
        layout.handlers.push_back(handler);
    }
}

}  // namespace

CodeLayout ReadCodeLayout(const CAttrCode& code, JumpCheck jumps) {
    const std::span<const std::uint8_t> bytes = code.Code();
    if (bytes.empty() || bytes.size() > kMaxCodeLength) {
        Refuse(0, "Invalid method Code length " + std::to_string(bytes.size()));
    }
    CodeLayout layout;
    layout.index_at.assign(bytes.size(), -1);
    for (std::size_t offset = 0; offset < bytes.size();) {
        CodeStep step = DecodeStep(bytes, offset);
        if (!step.instruction || step.instruction->Undefined()) {
            Refuse(offset, "Bad instruction: " + HexByte(bytes[offset]));
        }
        // If a 3-byte instruction at 0 is followed by one at 3, index_at starts 0, -1, -1, 1. The
        // -1 entries are what make a jump into the middle of an instruction detectable.
        layout.index_at[offset] = static_cast<std::int32_t>(layout.instructions.size());
        layout.instructions.push_back(*step.instruction);
        offset += step.length;
    }
    if (jumps == JumpCheck::kTargets) {
        for (const Instruction& instruction : layout.instructions) CheckTargets(layout, instruction);
    }
    CheckHandlers(code, layout);
    return layout;
}

std::vector<std::int64_t> JumpTargets(const Instruction& instruction) {
    std::vector<std::int64_t> targets;
    // Operands hold distances from the start of the instruction itself, for switches too, not from
    // the instruction after it.
    auto add = [&](std::int32_t offset) { targets.push_back(BranchTarget(instruction.position, offset)); };
    const std::uint8_t opcode = instruction.bytes[0];
    const std::uint32_t kinds = instruction.row->operand_kinds;
    const auto operands = instruction.Operands();
    if (opcode == kOpTableSwitch) {
        TableSwitch table(instruction);
        add(table.DefaultOffset());
        for (std::size_t i = 0; i < table.Count(); ++i) add(table.Offset(i));
    } else if (opcode == kOpLookupSwitch) {
        LookupSwitch lookup(instruction);
        add(lookup.DefaultOffset());
        for (std::size_t i = 0; i < lookup.Count(); ++i) add(lookup.Offset(i));
    } else if ((kinds & kOperandBranch16) && operands.size() >= 2) {
        // The cast to 16 bits restores the sign: the bytes FF FD mean -3, a jump backwards, not
        // 65533.
        add(static_cast<std::int16_t>(operands[0] << 8 | operands[1]));
    } else if ((kinds & kOperandBranch32) && operands.size() >= 4) {
        // Each byte is widened to unsigned before shifting, so a high first byte does not shift
        // into the sign of an int; the final cast gives the signed distance.
        add(static_cast<std::int32_t>(std::uint32_t{operands[0]} << 24 | std::uint32_t{operands[1]} << 16 |
                                      std::uint32_t{operands[2]} << 8 | std::uint32_t{operands[3]}));
    }
    return targets;
}

bool FallsThrough(const Instruction& instruction) {
    const std::uint8_t opcode = OpcodeOf(instruction);
    return !(EndsStraightLine(opcode) || opcode == kOpAthrow || opcode == kOpTableSwitch ||
             opcode == kOpLookupSwitch || opcode == kOpJsr || opcode == kOpJsrW);
}

}  // namespace vel
