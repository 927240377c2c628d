#include "bytecode/control_flow.h"

#include <algorithm>
#include <optional>

#include "base/byte_reader.h"
#include "bytecode/instruction.h"
#include "bytecode/opcode_table.h"

namespace vel {

namespace {

// The opcode that decides where the code goes: the widened one after wide.
std::uint8_t FlowOpcode(const CodeStep& step) {
    return step.instruction && step.instruction->wide ? step.instruction->bytes[1] : step.opcode;
}

// Where an instruction can go next apart from falling through, as code offsets (which may lie
// outside the code), and whether it can fall through.
struct Exits {
    std::vector<std::int64_t> targets;
    bool falls_through = true;
};

Exits ExitsOf(const CodeStep& step) {
    Exits exits;
    if (!step.instruction) {
        exits.falls_through = false;
        return exits;
    }
    const Instruction& instruction = *step.instruction;
    const std::uint8_t opcode = FlowOpcode(step);
    ByteReader operands(instruction.Operands());
    if (instruction.row->operand_kinds & kOperandBranch16) {
        exits.targets.push_back(BranchTarget(step.offset, static_cast<std::int16_t>(operands.U2())));
    } else if (instruction.row->operand_kinds & kOperandBranch32) {
        exits.targets.push_back(BranchTarget(step.offset, static_cast<std::int32_t>(operands.U4())));
    } else if (opcode == kOpTableSwitch) {
        TableSwitch table(instruction);
        exits.targets.push_back(BranchTarget(step.offset, table.DefaultOffset()));
        for (std::size_t i = 0; i < table.Count(); ++i) exits.targets.push_back(BranchTarget(step.offset, table.Offset(i)));
    } else if (opcode == kOpLookupSwitch) {
        LookupSwitch table(instruction);
        exits.targets.push_back(BranchTarget(step.offset, table.DefaultOffset()));
        for (std::size_t i = 0; i < table.Count(); ++i) exits.targets.push_back(BranchTarget(step.offset, table.Offset(i)));
    }
    // A jsr comes back through its subroutine's ret, which gets the edges to the return points.
    exits.falls_through = !(EndsStraightLine(opcode) || IsJsr(opcode) || opcode == kOpTableSwitch ||
                            opcode == kOpLookupSwitch || opcode == kOpAthrow);
    return exits;
}

void AddOnce(std::vector<std::size_t>& list, std::size_t value) {
    if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

}  // namespace

ControlFlowGraph::ControlFlowGraph(std::span<const std::uint8_t> code, std::span<const HandlerRange> handlers) {
    ForEachCodeStep(code, [&](const CodeStep& step) { steps_.push_back(step); });
    subroutine_starts_.assign(steps_.size(), false);
    // The step that starts at `offset`, when one does.
    auto step_at = [&](std::int64_t offset) -> std::optional<std::size_t> {
        auto it = std::lower_bound(steps_.begin(), steps_.end(), offset, [](const CodeStep& step, std::int64_t at) {
            return static_cast<std::int64_t>(step.offset) < at;
        });
        if (it == steps_.end() || static_cast<std::int64_t>(it->offset) != offset) return std::nullopt;
        return static_cast<std::size_t>(it - steps_.begin());
    };
    // The instruction that starts at `offset`: a branch to a step that does not decode goes nowhere.
    auto step_of = [&](std::int64_t offset) -> std::optional<std::size_t> {
        auto step = step_at(offset);
        if (!step || !steps_[*step].instruction) return std::nullopt;
        return step;
    };

    std::vector<bool> leader(steps_.size() + 1, false);
    leader[0] = true;
    std::vector<Exits> exits;
    std::vector<std::size_t> return_points;  // the steps after the jsr instructions
    for (std::size_t i = 0; i < steps_.size(); ++i) {
        exits.push_back(ExitsOf(steps_[i]));
        const bool jumps = !exits.back().falls_through || !exits.back().targets.empty();
        if (jumps) leader[i + 1] = true;
        for (std::int64_t target : exits.back().targets) {
            if (auto step = step_of(target)) leader[*step] = true;
        }
        if (IsJsr(FlowOpcode(steps_[i]))) {
            if (auto step = step_of(exits.back().targets.front())) subroutine_starts_[*step] = true;
            if (i + 1 < steps_.size()) return_points.push_back(i + 1);
        }
    }
    // Every handler and every range bound starts a block, so that a block lies wholly inside or
    // wholly outside each range.
    for (const HandlerRange& range : handlers) {
        for (std::size_t offset : {range.start, range.end, range.handler}) {
            if (auto step = step_at(static_cast<std::int64_t>(offset))) leader[*step] = true;
        }
    }

    std::vector<std::size_t> block_of(steps_.size());
    for (std::size_t i = 0; i < steps_.size(); ++i) {
        if (leader[i]) blocks_.push_back({i, i, {}, {}});
        blocks_.back().end_step = i + 1;
        block_of[i] = blocks_.size() - 1;
    }
    for (std::size_t b = 0; b < blocks_.size(); ++b) {
        BasicBlock& block = blocks_[b];
        const std::size_t last = block.end_step - 1;
        for (std::int64_t target : exits[last].targets) {
            if (auto step = step_of(target)) AddOnce(block.successors, block_of[*step]);
        }
        if (FlowOpcode(steps_[last]) == kOpRet && steps_[last].instruction) {
            for (std::size_t point : return_points) AddOnce(block.successors, block_of[point]);
        }
        if (exits[last].falls_through && block.end_step < steps_.size()) AddOnce(block.successors, b + 1);
        const std::size_t start = steps_[block.first_step].offset;
        for (const HandlerRange& range : handlers) {
            if (start < range.start || start >= range.end) continue;
            if (auto step = step_of(static_cast<std::int64_t>(range.handler))) AddOnce(block.handlers, block_of[*step]);
        }
    }
}

}  // namespace vel
