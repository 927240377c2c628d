/*
 * Finds by forward data flow what each local slot holds before every instruction, then cuts that
 * into ranges of one type. The stores are decoded once and shared by all passes. For each share of
 * the slots, SlotFlow::Run first settles what every block starts with, and only then does
 * ForEachStep replay the blocks and feed one RangeCollector per slot. The collectors append to one
 * common vector, which is sorted at the end.
 */
#include "restore/slot_ranges.h"

#include <algorithm>
#include <optional>

#include "bytecode/instruction.h"
#include "bytecode/opcode_table.h"

namespace vel {

namespace {

// What a slot holds at one point of the code: the five variable types keep the values of
// LocalVariableType.
enum class Held : std::uint8_t { kReference, kDouble, kFloat, kInt, kLong, kNothing, kReturnAddress };

// Rests on the order of Held: the variable types come first, so kNothing and kReturnAddress both
// fail. A new value that is no variable must go after kNothing.
bool IsVariable(Held held) { return held < Held::kNothing; }
bool IsTwoSlots(Held held) { return held == Held::kLong || held == Held::kDouble; }

// What one instruction does to the slots. For a long or double this is the lower slot; Apply works
// out the effect on the neighbours.
struct Store {
    std::uint16_t slot;
    Held value;
};

std::optional<Store> StoreAt(const ControlFlowGraph& graph, std::size_t step) {
    const CodeStep& code_step = graph.Steps()[step];
    if (!code_step.instruction) return std::nullopt;
    const Instruction& instruction = *code_step.instruction;
    // In a wide instruction byte 0 is the prefix and byte 1 the opcode that really stores.
    const std::uint8_t opcode = instruction.wide ? instruction.bytes[1] : code_step.opcode;
    if (!IsLocalStore(opcode)) return std::nullopt;
    auto slot = LocalVariableIndex(instruction);
    if (!slot) return std::nullopt;
    // A subroutine starts with its return address on the stack; javac's first instruction there
    // stores it.
    const LocalVariableType type = instruction.row->local_type;
    // The return address still has to be recorded as a store: it yields no range, but it ends
    // whatever variable the slot held before.
    if (type == kLocalReference && graph.IsSubroutineStart(step)) return Store{*slot, Held::kReturnAddress};
    return Store{*slot, static_cast<Held>(type)};
}

// Above this many cells (blocks times slots) the slots are followed a share at a time, so that no
// method, however large, needs more memory than this.
constexpr std::size_t kMaxCells = std::size_t{1} << 24;

// The data-flow pass for one share of the slots: `columns` are the slots followed, `column_of`
// gives each slot's column or -1.
class SlotFlow {
public:
    // Only references and a span are kept, so `stores`, `columns` and `column_of` must stay alive
    // and unchanged until ForEachStep is done.
    SlotFlow(const ControlFlowGraph& graph, const std::vector<std::optional<Store>>& stores,
             std::span<const std::uint16_t> columns, const std::vector<int>& column_of)
        : graph_(graph), stores_(stores), columns_(columns), column_of_(column_of),
          rows_(graph.Blocks().size() * columns.size(), Held::kNothing),
          reached_(graph.Blocks().size(), false),
          queued_(graph.Blocks().size(), false) {}

    // A worklist pass. It ends because, once a block is reached, each of its cells can change only
    // once more, to kNothing, so a block is queued a limited number of times.
    void Run(std::span<const LocalVariableType> entry) {
        if (graph_.Blocks().empty()) return;
        std::vector<Held> start(columns_.size(), Held::kNothing);
        for (std::size_t c = 0; c < columns_.size(); ++c) {
            if (columns_[c] < entry.size() && entry[columns_[c]] != kLocalNone) start[c] = static_cast<Held>(entry[columns_[c]]);
        }
        // Going through MeetInto marks block 0 as reached and queues it. If a loop jumps back to
        // it, the loop's values are joined with the entry values instead of replacing them.
        MeetInto(0, start);
        std::vector<Held> row;
        while (!pending_.empty()) {
            const std::size_t b = pending_.back();
            pending_.pop_back();
            // Cleared before the walk, so that a block that is its own successor can queue itself
            // again.
            queued_[b] = false;
            const BasicBlock& block = graph_.Blocks()[b];
            // A working copy: MeetInto may change this block's stored row during the walk, when
            // the block leads back to itself.
            row.assign(Row(b).begin(), Row(b).end());
            for (std::size_t step = block.first_step; step < block.end_step; ++step) {
                // Joined before Apply, since an instruction that throws has not stored yet. If a
                // covered block begins with slot 1 empty and then stores an int there, the handler
                // gets slot 1 as kNothing.
                for (std::size_t handler : block.handlers) MeetInto(handler, row);
                Apply(step, row);
            }
            for (std::size_t next : block.successors) MeetInto(next, row);
        }
    }

    // Calls `visit(step, row)` for every step in byte order with what the slots hold before it.
    template <typename Visit>
    void ForEachStep(Visit&& visit) const {
        std::vector<Held> row;
        const std::vector<Held> nothing(columns_.size(), Held::kNothing);
        for (std::size_t b = 0; b < graph_.Blocks().size(); ++b) {
            const BasicBlock& block = graph_.Blocks()[b];
            row.assign(Row(b).begin(), Row(b).end());
            for (std::size_t step = block.first_step; step < block.end_step; ++step) {
                // In a block never reached, or at bytes that are no instruction, the visitor is
                // shown empty slots, which closes the open ranges there.
                const bool runs = reached_[b] && graph_.Steps()[step].instruction;
                visit(step, runs ? std::span<const Held>(row) : std::span<const Held>(nothing));
                Apply(step, row);
            }
        }
    }

private:
    std::span<Held> Row(std::size_t block) { return {rows_.data() + block * columns_.size(), columns_.size()}; }
    std::span<const Held> Row(std::size_t block) const {
        return {rows_.data() + block * columns_.size(), columns_.size()};
    }

    // Null for a slot that this share does not follow. Each share applies all stores, so a store
    // to slot 5 clears a long in slot 4 even when slot 5 belongs to another share.
    Held* Cell(std::vector<Held>& row, std::size_t slot) const {
        if (slot >= column_of_.size() || column_of_[slot] < 0) return nullptr;
        return &row[static_cast<std::size_t>(column_of_[slot])];
    }

    // An int store to slot 3 while slot 2 holds a long clears slot 2, whose upper half is gone. A
    // long store to slot 2 sets slot 2 and clears slot 3, so the upper half never shows as a
    // variable. Slot 0 has no slot below it, hence the guard before the subtraction.
    void Apply(std::size_t step, std::vector<Held>& row) const {
        const auto& store = stores_[step];
        if (!store) return;
        if (store->slot > 0) {
            Held* below = Cell(row, store->slot - 1u);
            if (below && IsTwoSlots(*below)) *below = Held::kNothing;
        }
        if (Held* own = Cell(row, store->slot)) *own = store->value;
        if (IsTwoSlots(store->value)) {
            if (Held* above = Cell(row, store->slot + 1u)) *above = Held::kNothing;
        }
    }

    // Joins `row` into what the block starts with; the block is walked again when that changed.
    void MeetInto(std::size_t block, std::span<const Held> row) {
        auto target = Row(block);
        // The first arrival counts as a change even when the row holds nothing, otherwise the
        // block would never be walked. Later arrivals can only lower cells: int meeting float
        // gives kNothing, and kNothing stays.
        bool changed = !reached_[block];
        if (!reached_[block]) {
            std::copy(row.begin(), row.end(), target.begin());
            reached_[block] = true;
        } else {
            for (std::size_t c = 0; c < target.size(); ++c) {
                if (target[c] != row[c] && target[c] != Held::kNothing) {
                    target[c] = Held::kNothing;
                    changed = true;
                }
            }
        }
        if (changed && !queued_[block]) {
            queued_[block] = true;
            pending_.push_back(block);
        }
    }

    const ControlFlowGraph& graph_;
    const std::vector<std::optional<Store>>& stores_;
    std::span<const std::uint16_t> columns_;
    const std::vector<int>& column_of_;
    std::vector<Held> rows_;  // what each block starts with, one row per block
    // Tells a block that no path reaches from one that is reached with empty slots; both have rows
    // of kNothing.
    std::vector<bool> reached_;
    std::vector<bool> queued_;
    std::vector<std::size_t> pending_;
};

// Turns what one slot holds before each step into ranges, appended to `out`.
class RangeCollector {
public:
    RangeCollector(std::uint16_t slot, std::vector<SlotRange>& out) : slot_(slot), out_(out) {}

    // Example: a slot holds an int from offset 1, and a one-byte float store stands at 8. The
    // change is seen at 9, where the previous offset is 8, so the int gets [1, 8) and the float
    // starts at 9. Had the slot become empty at 9 instead, the int would get [1, 9).
    void See(std::size_t offset, Held held) {
        if (held != held_) {
            // A range that another variable type follows at once gives up its last instruction.
            Close(IsVariable(held) ? previous_offset_ : offset);
            held_ = held;
            start_ = offset;
        }
        previous_offset_ = offset;
    }
    // Needed after the last step, because a range still open there has no later change to close
    // it.
    void Finish(std::size_t code_length) { Close(code_length); }

private:
    void Close(std::size_t end) {
        // Giving up the last instruction can leave nothing: a value held before a single
        // instruction has end equal to start and is dropped.
        if (IsVariable(held_) && end > start_) out_.push_back({slot_, static_cast<LocalVariableType>(held_), start_, end});
    }

    std::uint16_t slot_;
    std::vector<SlotRange>& out_;
    Held held_ = Held::kNothing;
    std::size_t start_ = 0;
    std::size_t previous_offset_ = 0;
};

}  // namespace

std::vector<SlotRange> DefiniteSlotRanges(const ControlFlowGraph& graph, std::span<const LocalVariableType> entry,
                                          std::span<const std::uint16_t> slots) {
    std::vector<SlotRange> ranges;
    const auto& steps = graph.Steps();
    // The code below takes the last step and the highest slot, which need both lists to be
    // non-empty.
    if (steps.empty() || slots.empty()) return ranges;
    std::vector<std::optional<Store>> stores;
    for (std::size_t step = 0; step < steps.size(); ++step) stores.push_back(StoreAt(graph, step));
    const std::size_t code_length = steps.back().offset + steps.back().length;

    // With 1000 blocks a share is 16777216 / 1000 = 16777 slots. The minimum of 1 keeps the loop
    // advancing when there are more blocks than cells allowed.
    const std::size_t share = std::max<std::size_t>(1, kMaxCells / graph.Blocks().size());
    const std::size_t highest = *std::max_element(slots.begin(), slots.end());
    std::vector<int> column_of(highest + 1, -1);
    for (std::size_t first = 0; first < slots.size(); first += share) {
        auto columns = slots.subspan(first, std::min(share, slots.size() - first));
        for (std::size_t c = 0; c < columns.size(); ++c) column_of[columns[c]] = static_cast<int>(c);
        SlotFlow flow(graph, stores, columns, column_of);
        flow.Run(entry);
        std::vector<RangeCollector> collectors;
        for (std::uint16_t slot : columns) collectors.emplace_back(slot, ranges);
        flow.ForEachStep([&](std::size_t step, std::span<const Held> row) {
            for (std::size_t c = 0; c < row.size(); ++c) collectors[c].See(steps[step].offset, row[c]);
        });
        for (auto& collector : collectors) collector.Finish(code_length);
        // Reset so that the next share does not take these slots for its own columns.
        for (std::uint16_t slot : columns) column_of[slot] = -1;
    }
    std::sort(ranges.begin(), ranges.end(), [](const SlotRange& a, const SlotRange& b) {
        return a.start != b.start ? a.start < b.start : a.slot < b.slot;
    });
    return ranges;
}

}  // namespace vel
