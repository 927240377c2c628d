#include "bytecode/control_flow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vel {
namespace {

// A block as its start offset, its successors' and its handlers' start offsets.
struct BlockView {
    std::size_t start;
    std::vector<std::size_t> successors;
    std::vector<std::size_t> handlers;
    bool operator==(const BlockView&) const = default;
};

std::ostream& operator<<(std::ostream& out, const BlockView& b) {
    out << "{" << b.start << " ->";
    for (auto s : b.successors) out << " " << s;
    out << " | handlers";
    for (auto h : b.handlers) out << " " << h;
    return out << "}";
}

struct GraphCase {
    const char* label;
    std::vector<std::uint8_t> code;
    std::vector<HandlerRange> handlers;
    std::vector<BlockView> blocks;
    std::vector<std::size_t> subroutine_starts;  // offsets
};

void PrintTo(const GraphCase& c, std::ostream* out) { *out << c.label; }

class ControlFlowGraphTable : public testing::TestWithParam<GraphCase> {};

TEST_P(ControlFlowGraphTable, GivesTheBlocks) {
    const GraphCase& c = GetParam();
    ControlFlowGraph graph(c.code, c.handlers);
    auto offset = [&](std::size_t block) { return graph.Steps()[graph.Blocks()[block].first_step].offset; };
    std::vector<BlockView> blocks;
    for (std::size_t b = 0; b < graph.Blocks().size(); ++b) {
        BlockView view{offset(b), {}, {}};
        for (auto s : graph.Blocks()[b].successors) view.successors.push_back(offset(s));
        for (auto h : graph.Blocks()[b].handlers) view.handlers.push_back(offset(h));
        blocks.push_back(view);
    }
    EXPECT_EQ(blocks, c.blocks);
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < graph.Steps().size(); ++i) {
        if (graph.IsSubroutineStart(i)) starts.push_back(graph.Steps()[i].offset);
    }
    EXPECT_EQ(starts, c.subroutine_starts);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, ControlFlowGraphTable,
    testing::Values(
        GraphCase{"straight_code_is_one_block", {0x03, 0x3C, 0xB1}, {}, {{0, {}, {}}}, {}},
        // 0 iload_0, 1 ifeq 5, 4 nop, 5 return
        GraphCase{"a_condition_goes_to_its_target_and_falls_through",
                  {0x1A, 0x99, 0x00, 0x04, 0x00, 0xB1},
                  {},
                  {{0, {5, 4}, {}}, {4, {5}, {}}, {5, {}, {}}},
                  {}},
        // 0 goto 4, 3 nop (unreachable), 4 goto_w 0
        GraphCase{"gotos_do_not_fall_through",
                  {0xA7, 0x00, 0x04, 0x00, 0xC8, 0xFF, 0xFF, 0xFF, 0xFC},
                  {},
                  {{0, {4}, {}}, {3, {4}, {}}, {4, {0}, {}}},
                  {}},
        // 0 iload_0, 1 tableswitch (pad 2) default 28, low 0, high 1: 24, 28; 24 return x4...
        GraphCase{"a_switch_goes_to_its_default_and_cases",
                  {0x1A, 0xAA, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1B, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                   0x01, 0x00, 0x00, 0x00, 0x17, 0x00, 0x00, 0x00, 0x1B, 0xB1, 0x00, 0x00, 0x00, 0xB1},
                  {},
                  {{0, {28, 24}, {}}, {24, {}, {}}, {25, {28}, {}}, {28, {}, {}}},
                  {}},
        // 0 jsr 7, 3 jsr 7, 6 return, 7 astore_1, 8 ret 1: the ret goes back after both jsr.
        GraphCase{"a_ret_goes_back_after_every_jsr",
                  {0xA8, 0x00, 0x07, 0xA8, 0x00, 0x04, 0xB1, 0x4C, 0xA9, 0x01},
                  {},
                  {{0, {7}, {}}, {3, {7}, {}}, {6, {}, {}}, {7, {3, 6}, {}}},
                  {7}},
        // 0 nop, 1 nop, 2 athrow, 3 astore_1 (handler of 1..2, twice), 4 return; 2 handles 0..1:
        // the ranges' bounds start blocks, and only the blocks inside a range have its handler.
        GraphCase{"a_handler_covers_the_blocks_of_its_range",
                  {0x00, 0x00, 0xBF, 0x4C, 0xB1},
                  {{1, 2, 3}, {1, 2, 3}, {0, 1, 2}},
                  {{0, {1}, {2}}, {1, {2}, {3}}, {2, {}, {}}, {3, {}, {}}},
                  {}},
        // 0 goto 5 (inside the wide iload 1 at 3), 7 return; a handler outside the code: no edges
        GraphCase{"a_branch_into_an_instruction_goes_nowhere",
                  {0xA7, 0x00, 0x05, 0xC4, 0x15, 0x00, 0x01, 0xB1},
                  {{0, 9, 99}},
                  {{0, {}, {}}, {3, {}, {}}},
                  {}},
        // 0 nop, 1 undefined opcode, 2 return
        GraphCase{"code_that_does_not_decode_ends_its_block", {0x00, 0xCB, 0xB1}, {}, {{0, {}, {}}, {2, {}, {}}}, {}},
        GraphCase{"empty_code_has_no_block", {}, {}, {}, {}}),
    [](const testing::TestParamInfo<GraphCase>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace vel
