// The instruction walk: where each step starts, how far it goes, why bytes do not decode, and the
// local variable and constant pool operands of decoded instructions.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "bytecode/instruction_walk.h"

namespace vel {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The part of a CodeStep that a case can spell out. The defaulted comparison covers all three
// members, so whole walks compare as vectors.
struct Step {
    std::size_t offset;
    DecodeFault fault;
    std::size_t length;
    bool operator==(const Step&) const = default;
};

void PrintTo(const Step& s, std::ostream* out) {
    *out << "{" << s.offset << ", fault " << static_cast<int>(s.fault) << ", " << s.length << "}";
}

// `steps` is what ForEachCodeStep reports, which carries on after a fault; ForEachInstruction ends
// at the first one. An empty `stops_at` means that it reaches the end of the code.
struct WalkCase {
    const char* name;
    Bytes code;
    std::vector<Step> steps;
    std::optional<std::size_t> stops_at;  // where ForEachInstruction gives up
};

void PrintTo(const WalkCase& c, std::ostream* out) { *out << c.name; }

// Runs the walk and checks on the way what holds for every step: the opcode is the byte at its
// offset, an instruction is present exactly when there is no fault, and its size is the step's
// length.
std::vector<Step> Steps(const Bytes& code) {
    std::vector<Step> steps;
    ForEachCodeStep(code, [&](const CodeStep& step) {
        EXPECT_EQ(step.opcode, code[step.offset]);
        EXPECT_EQ(step.instruction.has_value(), step.fault == DecodeFault::kNone);
        if (step.instruction) {
            EXPECT_EQ(step.instruction->bytes.size(), step.length);
        }
        steps.push_back({step.offset, step.fault, step.length});
    });
    return steps;
}

class InstructionWalk : public testing::TestWithParam<WalkCase> {};

// Checks both walks against one list of steps, so they have to agree on where instructions start
// and on the first fault.
TEST_P(InstructionWalk, StepsAndStop) {
    const WalkCase& c = GetParam();
    EXPECT_EQ(Steps(c.code), c.steps);

    std::vector<std::size_t> visited;
    auto failure = ForEachInstruction(c.code, [&](const Instruction& i) { visited.push_back(i.position); });
    // Both optionals are now either set or empty, so `stops_at` can be dereferenced below whenever
    // `failure` is set.
    ASSERT_EQ(failure.has_value(), c.stops_at.has_value());
    std::vector<std::size_t> expected;
    for (const Step& s : c.steps) {
        // Only the steps before the stop are expected. With steps at 0, 1 and 2 and a stop at 1,
        // the visitor sees 0 alone, although 2 would decode.
        if (c.stops_at && s.offset >= *c.stops_at) break;
        expected.push_back(s.offset);
    }
    EXPECT_EQ(visited, expected);
    if (failure) {
        EXPECT_EQ(failure->offset, *c.stops_at);
        // The failure must carry the same fault as the step at that offset. The assertion after
        // the search keeps a case whose `stops_at` matches no step from dereferencing the end
        // iterator.
        auto at = std::find_if(c.steps.begin(), c.steps.end(), [&](const Step& s) { return s.offset == *c.stops_at; });
        ASSERT_NE(at, c.steps.end());
        EXPECT_EQ(failure->fault, at->fault);
    }
}

constexpr auto kOk = DecodeFault::kNone;

// After an undefined opcode, invalid operands or a cut length the walk moves on by one byte, so
// the 0x60 after a bad wide is decoded as an instruction of its own. An instruction whose length
// is known but runs past the end takes all the remaining bytes: 0xB2 needs 3, has 2, and the step
// has length 2. The tableswitch at 1 takes 1 + 2 + 12 + 4 = 19 bytes, so the next step is at 20.
INSTANTIATE_TEST_SUITE_P(
    Cases, InstructionWalk,
    testing::Values(
        WalkCase{"empty", {}, {}, std::nullopt},
        WalkCase{"straight_code", {0x2A, 0x11, 0x01, 0x00, 0xC4, 0x84, 0x00, 0x05, 0x00, 0x01, 0xB1},
                 {{0, kOk, 1}, {1, kOk, 3}, {4, kOk, 6}, {10, kOk, 1}}, std::nullopt},
        // a switch whose table starts at offset 4 after two padding bytes
        WalkCase{"tableswitch_padding",
                 {0x00, 0xAA, 0x00, 0x00, 0, 0, 0, 20, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 20, 0xB1},
                 {{0, kOk, 1}, {1, kOk, 19}, {20, kOk, 1}}, std::nullopt},
        WalkCase{"undefined_opcode_resumes_at_next_byte", {0x00, 0xE0, 0xB1},
                 {{0, kOk, 1}, {1, DecodeFault::kUndefinedOpcode, 1}, {2, kOk, 1}}, 1},
        WalkCase{"invalid_wide_resumes_at_next_byte", {0xC4, 0x60, 0xB1},
                 {{0, DecodeFault::kInvalidOperands, 1}, {1, kOk, 1}, {2, kOk, 1}}, 0},
        WalkCase{"wide_cut_before_its_opcode", {0x00, 0xC4}, {{0, kOk, 1}, {1, DecodeFault::kLengthCutOff, 1}}, 1},
        WalkCase{"instruction_past_the_end_ends_the_walk", {0x00, 0xB2, 0x00},
                 {{0, kOk, 1}, {1, DecodeFault::kRunsPastEnd, 2}}, 1}));

// An empty index means that the instruction has no operand of that sort, which is different from
// index 0, as in iload_0.
struct OperandCase {
    const char* name;
    Bytes instruction;
    std::optional<std::uint16_t> local;
    std::optional<std::uint16_t> constant;
};

void PrintTo(const OperandCase& c, std::ostream* out) { *out << c.name; }

class InstructionOperands : public testing::TestWithParam<OperandCase> {};

TEST_P(InstructionOperands, LocalAndConstantIndexes) {
    const OperandCase& c = GetParam();
    auto instruction = DecodeInstruction(c.instruction, 0);
    ASSERT_TRUE(instruction);
    // The bytes of a case must be exactly one instruction; surplus bytes in a row would otherwise
    // go unnoticed.
    ASSERT_EQ(instruction->bytes.size(), c.instruction.size());
    EXPECT_EQ(LocalVariableIndex(*instruction), c.local);
    EXPECT_EQ(ConstantPoolIndex(*instruction), c.constant);
}

// Indexes are unsigned: 0xFF is local 255, and after wide the bytes 01 02 make 0x0102 = 258. The
// short forms carry the index in the opcode, so dload_3 gives 3 without any operand. For iinc only
// the first operand is an index, the increment is not. iaload is the first opcode after the short
// loads and must not count as one, and the operands of bipush and goto are neither local nor
// constant indexes.
INSTANTIATE_TEST_SUITE_P(
    Cases, InstructionOperands,
    testing::Values(OperandCase{"iload", {0x15, 0x07}, 7, std::nullopt},
                    OperandCase{"astore", {0x3A, 0xFF}, 255, std::nullopt},
                    OperandCase{"iload_0", {0x1A}, 0, std::nullopt},
                    OperandCase{"dload_3", {0x29}, 3, std::nullopt},
                    OperandCase{"lstore_2", {0x41}, 2, std::nullopt},
                    OperandCase{"astore_1", {0x4C}, 1, std::nullopt},
                    OperandCase{"iinc", {0x84, 0x04, 0xFF}, 4, std::nullopt},
                    OperandCase{"ret", {0xA9, 0x02}, 2, std::nullopt},
                    OperandCase{"wide_fstore", {0xC4, 0x38, 0x01, 0x02}, 0x0102, std::nullopt},
                    OperandCase{"wide_iinc", {0xC4, 0x84, 0x12, 0x34, 0x00, 0x01}, 0x1234, std::nullopt},
                    OperandCase{"ldc", {0x12, 0xFE}, std::nullopt, 0xFE},
                    OperandCase{"ldc_w", {0x13, 0x01, 0x00}, std::nullopt, 0x0100},
                    OperandCase{"getfield", {0xB4, 0x00, 0x09}, std::nullopt, 9},
                    OperandCase{"invokeinterface", {0xB9, 0x00, 0x0C, 0x02, 0x00}, std::nullopt, 12},
                    OperandCase{"multianewarray", {0xC5, 0x00, 0x03, 0x02}, std::nullopt, 3},
                    OperandCase{"bipush", {0x10, 0x05}, std::nullopt, std::nullopt},
                    OperandCase{"iaload", {0x2E}, std::nullopt, std::nullopt},
                    OperandCase{"goto", {0xA7, 0x00, 0x03}, std::nullopt, std::nullopt}));

}  // namespace
}  // namespace vel
