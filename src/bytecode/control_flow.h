#pragma once
// The control-flow graph of a method's code: its basic blocks, where each one can go next, and the
// exception handlers that can take over inside it. Analyses that follow values along every path
// (the local-variable restoration) walk this graph instead of the code's byte order.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "bytecode/instruction_walk.h"

namespace vel {

// One entry of the exception table: the code [start, end) is covered by the handler at `handler`.
struct HandlerRange {
    std::size_t start = 0;
    std::size_t end = 0;
    std::size_t handler = 0;
};

struct BasicBlock {
    std::size_t first_step = 0;  // the steps [first_step, end_step) of the graph
    std::size_t end_step = 0;
    // The blocks that can run next: branch targets, the fall-through, switch cases; after a ret,
    // the instruction after every jsr. Without repeats.
    std::vector<std::size_t> successors;
    // The handler blocks of the exception table entries that cover this block (each block lies
    // wholly inside or wholly outside every entry's range). Without repeats.
    std::vector<std::size_t> handlers;
};

class ControlFlowGraph {
public:
    // Cuts the code into blocks. A step that does not decode, an undefined opcode, athrow and the
    // returns end a block with no successor; a branch whose target is not the start of an
    // instruction has no edge there, and neither has a handler that does not start one.
    ControlFlowGraph(std::span<const std::uint8_t> code, std::span<const HandlerRange> handlers);

    // Every step of the code in byte order, as ForEachCodeStep gives them.
    const std::vector<CodeStep>& Steps() const { return steps_; }
    // The blocks in byte order; block 0 starts at offset 0 (none for empty code).
    const std::vector<BasicBlock>& Blocks() const { return blocks_; }
    // True for the step that a jsr jumps to: there the return address is on top of the stack.
    bool IsSubroutineStart(std::size_t step) const { return subroutine_starts_[step]; }

private:
    std::vector<CodeStep> steps_;
    std::vector<BasicBlock> blocks_;
    std::vector<bool> subroutine_starts_;
};

}  // namespace vel
