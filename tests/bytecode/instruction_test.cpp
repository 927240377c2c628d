// Decoding one instruction: its bytes, its row under wide, and the switch tables.

#include <gtest/gtest.h>

#include <vector>

#include "bytecode/instruction.h"

namespace vel {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The instruction starts after a nop and is followed by a return, so a span that began at 0 or ran
// to the end of the code would show. Operands() leaves out the opcode, hence 2 of the 3 bytes.
TEST(DecodeInstruction, FixedLengthInstructionSpansItsBytes) {
    Bytes code{0x00, 0x11, 0x80, 0x00, 0xB1};
    auto instruction = DecodeInstruction(code, 1);
    // Stops the test on an empty result, since the lines below dereference it.
    ASSERT_TRUE(instruction);
    EXPECT_EQ(instruction->position, 1u);
    EXPECT_EQ(instruction->bytes.size(), 3u);
    EXPECT_EQ(instruction->row->mnemonic, u"sipush");
    EXPECT_FALSE(instruction->wide);
    ASSERT_EQ(instruction->Operands().size(), 2u);
    EXPECT_EQ(instruction->Operands()[0], 0x80);
}

// The row is that of iinc, not of wide, and `wide` records the prefix. Operands() skips both the
// prefix and the opcode: 6 - 2 = 4 bytes.
TEST(DecodeInstruction, WideUsesTheRowOfTheWidenedOpcode) {
    Bytes code{0xC4, 0x84, 0x01, 0x00, 0xFF, 0xFE};
    auto instruction = DecodeInstruction(code, 0);
    ASSERT_TRUE(instruction);
    EXPECT_TRUE(instruction->wide);
    EXPECT_EQ(instruction->row->mnemonic, u"iinc");
    EXPECT_EQ(instruction->bytes.size(), 6u);
    EXPECT_EQ(instruction->Operands().size(), 4u);
}

// DecodeInstruction still returns an instruction here, although InstructionLength reports a fault
// for such a byte. Callers have to ask Undefined() rather than rely on an empty result.
TEST(DecodeInstruction, UndefinedOpcodeIsOneByte) {
    Bytes code{0xE0, 0x00};
    auto instruction = DecodeInstruction(code, 0);
    ASSERT_TRUE(instruction);
    EXPECT_TRUE(instruction->Undefined());
    EXPECT_EQ(instruction->bytes.size(), 1u);
    EXPECT_TRUE(instruction->Operands().empty());
}

struct RejectCase {
    const char* name;
    Bytes code;
    std::size_t position;
};

// Test names show the case's name rather than a dump of its bytes.
void PrintTo(const RejectCase& c, std::ostream* out) { *out << c.name; }

class DecodeRejects : public testing::TestWithParam<RejectCase> {};

// DecodeInstruction gives no reason for a refusal; the faults are checked through
// InstructionLength and the walk.
TEST_P(DecodeRejects, GivesNone) { EXPECT_FALSE(DecodeInstruction(GetParam().code, GetParam().position)); }

// Unlike InstructionLength, decoding needs every byte to be there. The cut tableswitch has 20
// bytes of the 1 + 3 + 12 + 8 = 24 it announces, the cut lookupswitch 12 of 20. wide_nop is
// complete but invalid, because nop cannot be widened.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeRejects,
    testing::Values(RejectCase{"position_at_end", {0x00}, 1},
                    RejectCase{"sipush_cut", {0x11, 0x01}, 0},
                    RejectCase{"invokeinterface_cut", {0xB9, 0, 1, 1}, 0},
                    RejectCase{"wide_iinc_cut", {0xC4, 0x84, 0, 1, 0}, 0},
                    RejectCase{"wide_nop", {0xC4, 0x00}, 0},
                    RejectCase{"wide_alone", {0xC4}, 0},
                    // default 0, low 0, high 1, but only one of the two offsets
                    RejectCase{"tableswitch_table_cut", {0xAA, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}, 0},
                    // default 0, one pair announced, none there
                    RejectCase{"lookupswitch_pairs_cut", {0xAB, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 0}),
    [](const testing::TestParamInfo<RejectCase>& info) { return std::string(info.param.name); });

TEST(TableSwitch, ReadsItsFieldsAfterThePadding) {
    // at position 1: two bytes of padding, default 0x20, low -1, high 0, offsets 0x10 and -4
    Bytes code{0x00, 0xAA, 0, 0, 0, 0, 0, 0x20, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0,
               0, 0, 0, 0x10, 0xFF, 0xFF, 0xFF, 0xFC};
    // Starting at 1 matters: the padding depends on the position in the code, and the operands
    // begin at offset 4.
    auto instruction = DecodeInstruction(code, 1);
    ASSERT_TRUE(instruction);
    TableSwitch table(*instruction);
    EXPECT_EQ(table.DefaultOffset(), 0x20);
    EXPECT_EQ(table.Low(), -1);
    EXPECT_EQ(table.High(), 0);
    // The count is high - low + 1, here 0 - (-1) + 1 = 2.
    ASSERT_EQ(table.Count(), 2u);
    EXPECT_EQ(table.Offset(0), 0x10);
    EXPECT_EQ(table.Offset(1), -4);
    EXPECT_EQ(table.Offset(2), 0);  // past the table: read as 0, never out of bounds
}

TEST(LookupSwitch, ReadsItsPairs) {
    // at position 3: no padding, default -8, one pair (7, 0x30)
    Bytes code{0x00, 0x00, 0x00, 0xAB, 0xFF, 0xFF, 0xFF, 0xF8, 0, 0, 0, 1, 0, 0, 0, 7, 0, 0, 0, 0x30};
    // The opcode at 3 puts the default directly behind it, at offset 4.
    auto instruction = DecodeInstruction(code, 3);
    ASSERT_TRUE(instruction);
    LookupSwitch table(*instruction);
    EXPECT_EQ(table.DefaultOffset(), -8);
    ASSERT_EQ(table.Count(), 1u);
    EXPECT_EQ(table.Key(0), 7);
    EXPECT_EQ(table.Offset(0), 0x30);
}

// A nop has no table, so the readers must give zeros. Count() needs care: low and high both read
// as 0, and high - low + 1 would then make 1, not 0.
TEST(SwitchTables, OfAnotherInstructionReadZero) {
    Bytes code{0x00};
    auto instruction = DecodeInstruction(code, 0);
    ASSERT_TRUE(instruction);
    TableSwitch table(*instruction);
    EXPECT_EQ(table.Count(), 0u);
    EXPECT_EQ(table.High(), 0);
    LookupSwitch lookup(*instruction);
    EXPECT_EQ(lookup.Count(), 0u);
}

// The target is computed in a signed type wider than 32 bits. A jump to before the code stays -1
// instead of becoming a huge offset, and the last sum, 0x17FFFFFEF, keeps its top bit.
TEST(BranchTarget, DoesNotWrap) {
    EXPECT_EQ(BranchTarget(0x10, -3), 0x0D);
    EXPECT_EQ(BranchTarget(0, -1), -1);
    EXPECT_EQ(BranchTarget(0xFFFFFFF0u, 0x7FFFFFFF), 0xFFFFFFF0LL + 0x7FFFFFFF);
}

}  // namespace
}  // namespace vel
