// Splicing instructions into code: every branch and switch encoded again for where it and its
// target now stand, branches widened when they no longer reach, and the refusals.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bytecode/code_relocation.h"

namespace vel {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kNop = 0x00;
constexpr std::uint8_t kIconst0 = 0x03;
constexpr std::uint8_t kIconst1 = 0x04;
constexpr std::uint8_t kAconstNull = 0x01;
constexpr std::uint8_t kPop = 0x57;
// Conditional branches are listed with their opposites: ifeq and ifne, if_icmplt and if_icmpge,
// ifnull and ifnonnull. A conditional branch has no form with a four-byte offset, so the widened
// form these tests expect is the opposite condition jumping over a goto_w.
constexpr std::uint8_t kIfeq = 0x99;
constexpr std::uint8_t kIfne = 0x9A;
constexpr std::uint8_t kIfIcmplt = 0xA1;
constexpr std::uint8_t kIfIcmpge = 0xA2;
constexpr std::uint8_t kGoto = 0xA7;
constexpr std::uint8_t kJsr = 0xA8;
constexpr std::uint8_t kIfnull = 0xC6;
constexpr std::uint8_t kIfnonnull = 0xC7;
constexpr std::uint8_t kGotoW = 0xC8;
constexpr std::uint8_t kJsrW = 0xC9;
constexpr std::uint8_t kReturn = 0xB1;
constexpr std::uint8_t kTableSwitch = 0xAA;
constexpr std::uint8_t kLookupSwitch = 0xAB;

// The outer braces of a call are the list and each inner pair is one part, so Cat({{kNop,
// kReturn}}) joins a single part of two bytes. A part such as {kNop} is one byte with that value,
// not a count; runs of bytes come from Nops.
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Big-endian two's complement, as class files store operands: S4(-4) gives FF FF FF FC. Bits above
// the low 32 are dropped without notice.
Bytes S4(std::int64_t v) {
    return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v)};
}

// The offset counts from the branch's own opcode, not from the instruction after it, so
// Branch(kGoto, 0) jumps to itself. Only the low 16 bits are kept: a distance outside -32768 to
// 32767 would come out as a different one and needs BranchW.
Bytes Branch(std::uint8_t opcode, std::int64_t offset) {
    return {opcode, static_cast<std::uint8_t>(offset >> 8), static_cast<std::uint8_t>(offset)};
}

Bytes BranchW(std::uint8_t opcode, std::int64_t offset) { return Cat({{opcode}, S4(offset)}); }

Bytes Nops(std::size_t count) { return Bytes(count, kNop); }

// A tableswitch standing at `position` with keys low.., each offset counted from the switch.
Bytes TableSwitchAt(std::size_t position, std::int64_t default_offset, std::int32_t low,
                    const std::vector<std::int64_t>& offsets) {
    // The operands start at the next multiple of four after the opcode, so the padding depends on
    // the position: 2 bytes at position 1, 1 at 2, none at 3 and 3 at 4. The last key is low +
    // size - 1. One offset at position 1 therefore makes 1 + 2 + 4 * 4 = 19 bytes.
    Bytes bytes = Cat({{kTableSwitch}, Nops(3 - position % 4), S4(default_offset), S4(low),
                       S4(low + static_cast<std::int32_t>(offsets.size()) - 1)});
    for (auto offset : offsets) bytes = Cat({bytes, S4(offset)});
    return bytes;
}

// Padded like the tableswitch, but followed by the number of pairs and then each key with its
// offset. The pairs are written in the order given; the instruction format wants them ascending by
// key, so the caller must pass them that way.
Bytes LookupSwitchAt(std::size_t position, std::int64_t default_offset,
                     const std::vector<std::pair<std::int32_t, std::int64_t>>& pairs) {
    Bytes bytes = Cat({{kLookupSwitch}, Nops(3 - position % 4), S4(default_offset), S4(pairs.size())});
    for (auto [key, offset] : pairs) bytes = Cat({bytes, S4(key), S4(offset)});
    return bytes;
}

// One edit and the whole code it must give. The offset and the removed length refer to the code
// before the edit. Branches in the new instructions do too: a goto spliced in at 1 with offset 1
// means the old offset 2, wherever that instruction ends up.
struct SpliceCase {
    const char* name;
    Bytes code;
    std::size_t offset;
    std::size_t removed;
    Bytes instructions;
    // Decides where a branch to the splice offset itself lands: kBefore sends it to the start of
    // the new code, kAfter to the instruction behind it.
    SplicePlace place;
    Bytes expected;
};

// GoogleTest calls this to show the parameter of a failing case; without it the struct would be
// dumped as raw bytes.
void PrintTo(const SpliceCase& c, std::ostream* out) { *out << c.name; }

// The name becomes part of the test's name, so it must be unique within its suite and hold only
// letters, digits and underscores.
std::string CaseName(const testing::TestParamInfo<SpliceCase>& info) { return info.param.name; }

class SpliceCodeCases : public testing::TestWithParam<SpliceCase> {};

TEST_P(SpliceCodeCases, GivesTheExpectedCode) {
    const SpliceCase& c = GetParam();
    CodeRelocation result = SpliceCode(c.code, {c.offset, c.removed, c.instructions, c.place});
    // The assertion has to stop the test here, since the next line reads the optional.
    ASSERT_TRUE(result.relocated) << result.error;
    EXPECT_EQ(result.relocated->Code(), c.expected);
}

// ifeq at 1 jumps to the return at 5 over a nop at 4.
const Bytes kIfOverNop = Cat({{kIconst0}, Branch(kIfeq, 4), {kNop, kReturn}});
// A tableswitch at 1 (2 bytes of padding) whose default and case 0 go to the return after it.
const Bytes kSwitchAt1 = Cat({{kIconst0}, TableSwitchAt(1, 19, 0, {19}), {kReturn}});
// One key and offset pair plus the count takes as much room as low, high and one offset, so this
// switch is also 19 bytes long and the return stands at 20 in both codes.
const Bytes kLookupAt1 = Cat({{kIconst0}, LookupSwitchAt(1, 19, {{7, 19}}), {kReturn}});

// The expected offsets follow from where both ends of a branch land. In
// ReplacedRangeWithTheTargetInsideGoesToTheNewStart, ifeq at 1 goes to the nop at 6; bytes 4 to 6
// give way to two new ones, the target becomes 4 and the offset 3. In the two cases with a new
// goto to the splice offset 1, kBefore makes it jump to itself, while kAfter sends it to the
// return at 4, which is offset 3.
INSTANTIATE_TEST_SUITE_P(
    Branches, SpliceCodeCases,
    testing::Values(
        SpliceCase{"ForwardGotoOverTheInsertion", Cat({Branch(kGoto, 4), {kNop, kReturn}}), 3, 0, {kNop},
                   SplicePlace::kBefore, Cat({Branch(kGoto, 5), {kNop, kNop, kReturn}})},
        SpliceCase{"BackwardGotoOverTheInsertion", Cat({{kNop, kNop}, Branch(kGoto, -2)}), 1, 0, {kIconst1, kPop},
                   SplicePlace::kBefore, Cat({{kNop, kIconst1, kPop, kNop}, Branch(kGoto, -4)})},
        SpliceCase{"BranchToTheInsertionPointTakesTheNewCodeBefore", kIfOverNop, 5, 0, {kIconst1, kPop},
                   SplicePlace::kBefore, Cat({{kIconst0}, Branch(kIfeq, 4), {kNop, kIconst1, kPop, kReturn}})},
        SpliceCase{"BranchToTheInsertionPointSkipsTheNewCodeAfter", kIfOverNop, 5, 0, {kIconst1, kPop},
                   SplicePlace::kAfter, Cat({{kIconst0}, Branch(kIfeq, 6), {kNop, kIconst1, kPop, kReturn}})},
        SpliceCase{"JsrAndIfnullMove", Cat({Branch(kJsr, 7), {kAconstNull}, Branch(kIfnull, 3), {kNop, kReturn}}), 7,
                   0, {kNop}, SplicePlace::kAfter,
                   Cat({Branch(kJsr, 8), {kAconstNull}, Branch(kIfnull, 4), {kNop, kNop, kReturn}})},
        SpliceCase{"GotoWMoves", Cat({BranchW(kGotoW, 6), {kNop, kReturn}}), 5, 0, {kNop, kNop},
                   SplicePlace::kBefore, Cat({BranchW(kGotoW, 8), {kNop, kNop, kNop, kReturn}})},
        SpliceCase{"DeletedBranchTargetGoesToWhatFollows", Cat({kIfOverNop, {kReturn}}), 5, 1, {},
                   SplicePlace::kBefore, Cat({{kIconst0}, Branch(kIfeq, 4), {kNop, kReturn}})},
        SpliceCase{"ReplacedRangeWithTheTargetInsideGoesToTheNewStart",
                   Cat({{kIconst0}, Branch(kIfeq, 5), {kNop, kNop, kNop, kReturn}}), 4, 3, {kIconst1, kPop},
                   SplicePlace::kBefore, Cat({{kIconst0}, Branch(kIfeq, 3), {kIconst1, kPop, kReturn}})},
        SpliceCase{"ANewBranchNamesAnOldTarget", Cat({{kNop, kNop, kReturn}}), 1, 0, Branch(kGoto, 1),
                   SplicePlace::kBefore, Cat({{kNop}, Branch(kGoto, 4), {kNop, kReturn}})},
        SpliceCase{"ANewBranchToTheSpliceOffsetLoopsBefore", Cat({{kNop, kReturn}}), 1, 0, Branch(kGoto, 0),
                   SplicePlace::kBefore, Cat({{kNop}, Branch(kGoto, 0), {kReturn}})},
        SpliceCase{"ANewBranchToTheSpliceOffsetSkipsAfter", Cat({{kNop, kReturn}}), 1, 0, Branch(kGoto, 0),
                   SplicePlace::kAfter, Cat({{kNop}, Branch(kGoto, 3), {kReturn}})}),
    CaseName);

// Moving a switch changes its padding and so its length. From 1 to 2 the padding shrinks from 2
// bytes to 1, which absorbs the inserted nop: the return stays at 20 and the offsets drop from 19
// to 18. From 1 to 4 the padding grows to 3, the switch is 20 bytes long and the offsets become
// 20. A new switch must come padded for the splice offset, here 1.
INSTANTIATE_TEST_SUITE_P(
    Switches, SpliceCodeCases,
    testing::Values(
        SpliceCase{"TableSwitchLosesPadding", kSwitchAt1, 0, 0, {kNop}, SplicePlace::kBefore,
                   Cat({{kNop, kIconst0}, TableSwitchAt(2, 18, 0, {18}), {kReturn}})},
        SpliceCase{"TableSwitchWrapsPadding", kSwitchAt1, 0, 0, {kNop, kNop, kNop}, SplicePlace::kBefore,
                   Cat({{kNop, kNop, kNop, kIconst0}, TableSwitchAt(4, 20, 0, {20}), {kReturn}})},
        SpliceCase{"SwitchTargetsTakeTheNewCodeBefore", kSwitchAt1, 20, 0, {kNop}, SplicePlace::kBefore,
                   Cat({{kIconst0}, TableSwitchAt(1, 19, 0, {19}), {kNop, kReturn}})},
        SpliceCase{"SwitchTargetsSkipTheNewCodeAfter", kLookupAt1, 20, 0, {kNop}, SplicePlace::kAfter,
                   Cat({{kIconst0}, LookupSwitchAt(1, 20, {{7, 20}}), {kNop, kReturn}})},
        SpliceCase{"LookupSwitchLosesPadding", kLookupAt1, 1, 0, {kNop}, SplicePlace::kBefore,
                   Cat({{kIconst0, kNop}, LookupSwitchAt(2, 18, {{7, 18}}), {kReturn}})},
        SpliceCase{"NewTableSwitchEncodedForItsOffset", Cat({{kIconst0, kReturn}}), 1, 0,
                   TableSwitchAt(1, 0, 0, {0}), SplicePlace::kBefore,
                   Cat({{kIconst0}, TableSwitchAt(1, 0, 0, {0}), {kReturn}})}),
    CaseName);

TEST(SpliceCode, AForwardBranchThatNoLongerReachesIsWidened) {
    struct Case {
        const char* name;
        Bytes code;  // a branch at 1 over a nop at 4 to the return at 5
        Bytes widened;  // the branch once 33,000 nops stand before that nop
        // Offsets in the new code just behind each opposite-branch and goto_w pair. The opposite
        // branch lands there, where the old code only fell through. A goto or jsr is replaced by
        // its wide form alone and adds no entry.
        std::vector<std::size_t> split_ends;
    };
    // More than the 32767 bytes a short branch reaches forward. A goto_w at 1 ends at 6, and
    // behind the new nops and the old one the return stands at 33007, so its offset is 33006. For
    // a conditional branch the goto_w stands at 4 and the return at 33010, again 33006 apart.
    constexpr std::size_t kCount = 33000;
    const std::vector<Case> cases = {
        {"goto", Cat({{kNop}, Branch(kGoto, 4), {kNop, kReturn}}), BranchW(kGotoW, kCount + 6), {}},
        {"jsr", Cat({{kNop}, Branch(kJsr, 4), {kNop, kReturn}}), BranchW(kJsrW, kCount + 6), {}},
        {"ifeq", Cat({{kIconst0}, Branch(kIfeq, 4), {kNop, kReturn}}),
         Cat({Branch(kIfne, 8), BranchW(kGotoW, kCount + 6)}), {9}},
        {"if_icmpge", Cat({{kIconst0}, Branch(kIfIcmpge, 4), {kNop, kReturn}}),
         Cat({Branch(kIfIcmplt, 8), BranchW(kGotoW, kCount + 6)}), {9}},
        {"ifnull", Cat({{kAconstNull}, Branch(kIfnull, 4), {kNop, kReturn}}),
         Cat({Branch(kIfnonnull, 8), BranchW(kGotoW, kCount + 6)}), {9}},
    };
    for (const Case& c : cases) {
        CodeRelocation result = SpliceCode(c.code, {4, 0, Nops(kCount), SplicePlace::kBefore});
        ASSERT_TRUE(result.relocated) << c.name << ": " << result.error;
        EXPECT_EQ(result.relocated->Code(), Cat({{c.code[0]}, c.widened, Nops(kCount + 1), {kReturn}})) << c.name;
        EXPECT_EQ(result.relocated->SplitBranchEnds(), c.split_ends) << c.name;
        // The old return at 5 must move by the widening as well as by the insertion: to 33007 for
        // goto and jsr, to 33010 for the conditional branches.
        EXPECT_EQ(result.relocated->MapReference(5), 1 + c.widened.size() + kCount + 1) << c.name;
    }
}

TEST(SpliceCode, WideningRepeatsUntilTheSizesSettle) {
    // A forward goto over the insertion just passes 32,767 and widens; that pushes the backward goto
    // past -32,768, so it widens in a second round.
    constexpr std::size_t kCount = 32762;
    // With both branches short, the forward one would need 7 + 32762 = 32769, while the backward
    // one, moved to 32767, still reaches 0 with -32767. Widening the first adds two bytes, which
    // puts the second at 32769, one byte too far for a short offset.
    const Bytes code = Cat({{kNop}, Branch(kGoto, 7), {kNop}, Branch(kGoto, -5), {kReturn}});
    CodeRelocation result = SpliceCode(code, {4, 0, Nops(kCount), SplicePlace::kBefore});
    ASSERT_TRUE(result.relocated) << result.error;
    EXPECT_EQ(result.relocated->Code(), Cat({{kNop}, BranchW(kGotoW, kCount + 11), Nops(kCount + 1),
                                              BranchW(kGotoW, -static_cast<std::int64_t>(kCount + 7)), {kReturn}}));
}

TEST(SpliceCode, MapsReferencesByThePlaceAndInstructionsByIdentity) {
    // nop; nop; nop; nop; return: replace the two nops at 1 by three.
    const Bytes code = Cat({Nops(4), {kReturn}});
    CodeRelocation result = SpliceCode(code, {1, 2, Nops(3), SplicePlace::kBefore});
    ASSERT_TRUE(result.relocated) << result.error;
    const RelocatedCode& r = *result.relocated;
    EXPECT_EQ(r.NewStart(), 1u);
    EXPECT_EQ(r.NewEnd(), 4u);
    // An offset inside the removed range, here 2, maps to the start of the new code. The end of
    // the code, 5, is a valid reference although no instruction stands there; anything past it has
    // no mapping.
    const std::vector<std::pair<std::size_t, std::optional<std::size_t>>> references = {
        {0, 0}, {1, 1}, {2, 1}, {3, 4}, {4, 5}, {5, 6}, {6, std::nullopt}};
    for (auto [old, mapped] : references) EXPECT_EQ(r.MapReference(old), mapped) << old;
    // Unlike references, removed instructions have no new offset, and neither has the end of the
    // code.
    const std::vector<std::pair<std::size_t, std::optional<std::size_t>>> instructions = {
        {0, 0}, {1, std::nullopt}, {2, std::nullopt}, {3, 4}, {4, 5}, {5, std::nullopt}};
    for (auto [old, mapped] : instructions) EXPECT_EQ(r.MapInstruction(old), mapped) << old;

    // Inserting: the instruction at the offset keeps its identity whatever the references do.
    for (SplicePlace place : {SplicePlace::kBefore, SplicePlace::kAfter}) {
        CodeRelocation insert = SpliceCode(code, {2, 0, Nops(2), place});
        ASSERT_TRUE(insert.relocated) << insert.error;
        EXPECT_EQ(insert.relocated->MapReference(2), place == SplicePlace::kBefore ? 2u : 4u);
        EXPECT_EQ(insert.relocated->MapInstruction(2), 4u);
        // The place matters only for references to the splice offset, so the end moves by the two
        // inserted bytes in both rounds.
        EXPECT_EQ(insert.relocated->MapReference(5), 7u) << "the end of the code stays the end";
    }
}

TEST(SpliceCode, RefusesWithTheOffsetAndTheReason) {
    struct Case {
        const char* name;
        Bytes code;
        std::size_t offset;
        std::size_t removed;
        Bytes instructions;
        std::string error;
    };
    // Each case must fail for one reason, as the whole message is compared. Faults in the code are
    // given by code offset, those in undecodable new instructions by their own byte count.
    // BranchIntoAnInstruction splices at 3, away from the faulty goto, so existing branches are
    // checked even where the edit does not touch them. DeletingTheLastTarget removes the return
    // with nothing behind it to take over the branch. TooLong adds 600 bytes to 65001.
    const std::vector<Case> cases = {
        {"OffsetInsideAnInstruction", Cat({Branch(kGoto, 3), {kReturn}}), 1, 0, {kNop},
         "Offset 1 is not the start of an instruction."},
        {"RemovedEndInsideAnInstruction", Cat({{kNop}, Branch(kGoto, -1), {kReturn}}), 0, 2, {},
         "Offset 2, the end of the instructions to replace, is not the start of an instruction."},
        {"PastTheEnd", Cat({{kNop, kReturn}}), 1, 2, {},
         "The instructions to replace, offset 1 and 2 bytes, reach past the end of the code (2 bytes)."},
        {"UndefinedOpcodeInTheCode", Cat({{kNop, 0xCB, kReturn}}), 0, 0, {kNop},
         "The code does not decode at offset 1: undefined opcode."},
        {"CutOffNewInstruction", Cat({{kNop, kReturn}}), 1, 0, {kGoto, 0},
         "The new instructions do not decode at their byte 0: the instruction runs past the end of the code."},
        {"BranchIntoAnInstruction", Cat({Branch(kGoto, 1), {kReturn}}), 3, 0, {kNop},
         "The instruction at offset 0 branches to offset 1, where no instruction starts."},
        {"NewBranchOutsideTheCode", Cat({{kNop, kReturn}}), 1, 0, Branch(kGoto, -5),
         "A new instruction at offset 1 branches to offset -4, where no instruction starts."},
        {"DeletingTheLastTarget", Cat({Branch(kGoto, 3), {kReturn}}), 3, 1, {},
         "The instruction at offset 0 branches to offset 3, past which the edit leaves no instruction."},
        {"TooLong", Cat({Nops(65000), {kReturn}}), 0, 0, Nops(600),
         "The code would be 65601 bytes long; a method's code holds at most 65535 bytes."},
    };
    for (const Case& c : cases) {
        CodeRelocation result = SpliceCode(c.code, {c.offset, c.removed, c.instructions, SplicePlace::kBefore});
        EXPECT_FALSE(result.relocated) << c.name;
        EXPECT_EQ(result.error, c.error) << c.name;
    }
}

}  // namespace
}  // namespace vel
