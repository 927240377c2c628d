#pragma once
// Where each local slot of a method definitely holds a value, and of which type. A debugger reads
// a variable only where the virtual machine agrees that its slot holds a value of the variable's
// type, so a generated variable may cover no instruction that some path reaches with the slot
// unassigned or holding something else.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "bytecode/control_flow.h"
#include "bytecode/opcode_table.h"

namespace vel {

// The code [start, end) in which `slot` holds a value of `type` on every path that reaches it.
// `type` is one of the five variable types, never kLocalNone.
struct SlotRange {
    std::uint16_t slot = 0;
    LocalVariableType type = kLocalNone;
    std::size_t start = 0;
    std::size_t end = 0;
    bool operator==(const SlotRange&) const = default;
};

// The ranges of the slots in `slots`, ordered by start, then slot. `entry` gives what the slots
// hold when the method starts (the receiver and the parameters; kLocalNone for the other slots and
// for the second slot of a long or double); slots past its end hold nothing.
//
// A store defines its slot from the next instruction on (a long or double store also clears the
// slot above it, and any store clears a long or double that it cuts in half); values meet where
// paths join and keep only what every path agrees on; a handler starts with what the slots hold
// before each instruction that its range covers. What a jsr's subroutine stores first (its return
// address) is no variable, and unreachable code holds nothing. Where a slot goes straight from one
// variable type to another, the first range gives up its last instruction (mostly the store of
// the new value), so that ranges of one slot never touch: a virtual machine that looks a slot up with the
// range's end included would otherwise find the earlier variable at the start of the later one.
std::vector<SlotRange> DefiniteSlotRanges(const ControlFlowGraph& graph, std::span<const LocalVariableType> entry,
                                          std::span<const std::uint16_t> slots);

}  // namespace vel
