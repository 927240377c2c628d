// Instruction length: fixed lengths, switch padding, wide, and the three faults.

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "bytecode/instruction_length.h"
#include "bytecode/opcode_table.h"

namespace vel {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes the most significant byte first, the order of class file operands. The value becomes
// unsigned before the shifts, so -1 gives FF FF FF FF and 5 gives 00 00 00 05.
void AppendS4(Bytes& code, std::int32_t value) {
    auto v = static_cast<std::uint32_t>(value);
    for (int shift = 24; shift >= 0; shift -= 8) code.push_back(static_cast<std::uint8_t>(v >> shift));
}

// `filler` bytes, then a tableswitch at that position with its padding, default, low, high and
// `targets` offsets (each 0).
Bytes TableSwitchAt(std::size_t position, std::int32_t low, std::int32_t high, std::size_t targets) {
    // `targets` is independent of `low` and `high`, so a case can announce a table that is not
    // there: low 0, high 9 and no targets leaves out 40 bytes.
    Bytes code(position, 0x00);
    code.push_back(kOpTableSwitch);
    // The padding comes from SwitchPadding itself, so these cases do not prove it right;
    // SwitchPaddingAlignsTheOperandsToFour checks it separately.
    code.resize(code.size() + SwitchPadding(position), 0);
    AppendS4(code, 0);
    AppendS4(code, low);
    AppendS4(code, high);
    for (std::size_t i = 0; i < targets; ++i) AppendS4(code, 0);
    return code;
}

// Like TableSwitchAt, but `pairs` is the count written into the instruction and `written_pairs`
// the number of pairs that really follow. They differ where the count itself is being tested, as
// with -1.
Bytes LookupSwitchAt(std::size_t position, std::int32_t pairs, std::size_t written_pairs) {
    Bytes code(position, 0x00);
    code.push_back(kOpLookupSwitch);
    code.resize(code.size() + SwitchPadding(position), 0);
    AppendS4(code, 0);
    AppendS4(code, pairs);
    // A pair is a key and an offset, so two values per pair.
    for (std::size_t i = 0; i < 2 * written_pairs; ++i) AppendS4(code, 0);
    return code;
}

// A faulty instruction has length 0; the fault alone tells the three failures apart.
constexpr InstructionSize kUndefined{0, DecodeFault::kUndefinedOpcode};
constexpr InstructionSize kCutOff{0, DecodeFault::kLengthCutOff};
constexpr InstructionSize kInvalid{0, DecodeFault::kInvalidOperands};

// Gives only the length, so the fault keeps its default.
constexpr InstructionSize Length(std::size_t length) { return {length}; }

struct LengthCase {
    const char* name;
    Bytes code;
    std::size_t position;
    InstructionSize length;
};

// Test names show the case's name rather than a dump of its bytes.
void PrintTo(const LengthCase& c, std::ostream* out) { *out << c.name; }

class InstructionLengthTest : public testing::TestWithParam<LengthCase> {};

TEST_P(InstructionLengthTest, Computes) {
    const LengthCase& c = GetParam();
    EXPECT_EQ(InstructionLength(c.code, c.position), c.length);
}

// A tableswitch takes 1 + padding + 12 + 4 * (high - low + 1) bytes: at 0 with 1 to 3 that is 1 +
// 3 + 12 + 12 = 28. A lookupswitch takes 1 + padding + 8 + 8 * pairs. The length must fit a signed
// 32-bit int: high 536870906 gives 16 + 4 * 536870907 = 2147483644, and one more entry gives
// 2147483648, which is invalid. Only the header has to be present; a missing table still yields a
// length, while a header one byte short (15 of 16, or 11 of 12) is cut off.
INSTANTIATE_TEST_SUITE_P(
    Cases, InstructionLengthTest,
    testing::Values(
        LengthCase{"nop", {0x00}, 0, Length(1)},
        LengthCase{"bipush_needs_no_operand_to_know_its_length", {0x10}, 0, Length(2)},
        LengthCase{"iload", {0x15, 0x04}, 0, Length(2)},
        LengthCase{"sipush", {0x11, 0, 0}, 0, Length(3)},
        LengthCase{"multianewarray", {0xC5, 0, 1, 2}, 0, Length(4)},
        LengthCase{"invokeinterface", {0xB9, 0, 1, 1, 0}, 0, Length(5)},
        LengthCase{"goto_w", {0xC8, 0, 0, 0, 0}, 0, Length(5)},
        LengthCase{"invokedynamic", {0xBA}, 0, Length(5)},
        LengthCase{"impdep2", {0xFF}, 0, Length(1)},
        LengthCase{"undefined_CB", {0xCB}, 0, kUndefined},
        LengthCase{"undefined_FD", {0xFD}, 0, kUndefined},
        LengthCase{"position_at_end", {0x00}, 1, kCutOff},
        LengthCase{"position_past_end", {0x00}, 7, kCutOff},
        LengthCase{"empty_code", {}, 0, kCutOff},
        LengthCase{"tableswitch_at_0_low_1_high_3", TableSwitchAt(0, 1, 3, 3), 0, Length(28)},
        LengthCase{"tableswitch_at_3_has_no_padding", TableSwitchAt(3, 5, 5, 1), 3, Length(17)},
        LengthCase{"tableswitch_at_2_pads_1", TableSwitchAt(2, 0, 0, 1), 2, Length(18)},
        LengthCase{"tableswitch_length_ignores_missing_table", TableSwitchAt(0, 0, 9, 0), 0, Length(3 + 17 + 36)},
        LengthCase{"tableswitch_high_below_low", TableSwitchAt(0, 2, 1, 0), 0, kInvalid},
        LengthCase{"tableswitch_full_range_overflows_int", TableSwitchAt(0, std::numeric_limits<std::int32_t>::min(),
                                                                          std::numeric_limits<std::int32_t>::max(), 0),
                   0, kInvalid},
        LengthCase{"tableswitch_largest_valid", TableSwitchAt(0, 0, 536870906, 0), 0, Length(2147483644)},
        LengthCase{"tableswitch_one_past_largest", TableSwitchAt(0, 0, 536870907, 0), 0, kInvalid},
        LengthCase{"tableswitch_header_cut", Bytes{0xAA, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, kCutOff},
        LengthCase{"tableswitch_padding_cut", Bytes{0x00, 0xAA, 0}, 1, kCutOff},
        LengthCase{"lookupswitch_at_1_no_pairs", LookupSwitchAt(1, 0, 0), 1, Length(11)},
        LengthCase{"lookupswitch_two_pairs", LookupSwitchAt(0, 2, 2), 0, Length(28)},
        LengthCase{"lookupswitch_negative_pairs", LookupSwitchAt(0, -1, 0), 0, kInvalid},
        LengthCase{"lookupswitch_too_many_pairs", LookupSwitchAt(0, std::numeric_limits<std::int32_t>::max(), 0), 0,
                   kInvalid},
        LengthCase{"lookupswitch_header_cut", Bytes{0xAB, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, kCutOff},
        LengthCase{"wide_iinc", {0xC4, 0x84, 1, 0, 0, 5}, 0, Length(6)},
        LengthCase{"wide_iload", {0xC4, 0x15, 1, 0}, 0, Length(4)},
        LengthCase{"wide_astore", {0xC4, 0x3A, 1, 0}, 0, Length(4)},
        LengthCase{"wide_ret", {0xC4, 0xA9, 1, 0}, 0, Length(4)},
        LengthCase{"wide_iadd", {0xC4, 0x60}, 0, kInvalid},
        LengthCase{"wide_wide", {0xC4, 0xC4, 0x15, 0, 0}, 0, kInvalid},
        LengthCase{"wide_iload_0", {0xC4, 0x1A}, 0, kInvalid},
        LengthCase{"wide_last_byte", {0x00, 0xC4}, 1, kCutOff}),
    [](const testing::TestParamInfo<LengthCase>& info) { return std::string(info.param.name); });

TEST(InstructionLength, EveryFixedLengthRowNeedsNoMoreThanItsOpcode) {
    for (int op = 0; op < 256; ++op) {
        const OpcodeInfo& row = kOpcodeTable[op];
        // A length below 1 is a marker rather than a size: the byte is undefined, or the length
        // depends on the operands.
        if (row.length < 1) continue;
        // Braces make a vector holding the one byte `op`; parentheses would make `op` zero bytes.
        Bytes code{static_cast<std::uint8_t>(op)};
        EXPECT_EQ(InstructionLength(code, 0), Length(static_cast<std::size_t>(row.length))) << std::hex << op;
    }
}

// Operands start at the first multiple of four after the opcode: position 1 needs 2 bytes of
// padding, position 2 needs 1, position 4 needs 3 again. Twelve positions cover that cycle three
// times.
TEST(InstructionLength, SwitchPaddingAlignsTheOperandsToFour) {
    for (std::size_t p = 0; p < 12; ++p) EXPECT_EQ((p + 1 + SwitchPadding(p)) % 4, 0u) << p;
    // Divisibility alone would also accept 7 here, so the exact values are pinned too.
    EXPECT_EQ(SwitchPadding(0), 3u);
    EXPECT_EQ(SwitchPadding(3), 0u);
}

TEST(InstructionLength, WidenableOpcodes) {
    int count = 0;
    // The bool result is added as 0 or 1. The twelve are the five loads and five stores with an
    // index operand, iinc and ret; the short forms such as iload_0 have no index to widen.
    for (int op = 0; op < 256; ++op) count += CanBeWidened(static_cast<std::uint8_t>(op));
    EXPECT_EQ(count, 12);
}

}  // namespace
}  // namespace vel
