// Instruction text: operand notation, column 20, switches, wide and the cases without text.

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <vector>

#include "pool_builder.h"
#include "text/instruction_text.h"

namespace vel {
namespace {

using Bytes = std::vector<std::uint8_t>;

// digits is a minimum width, filled with zeros: Hex(10, 2) gives 0A. snprintf returns the length
// it wanted to write, so digits has to stay below 16 for the range built from it to lie inside
// text.
std::u16string Hex(unsigned value, int digits) {
    char text[16];
    int length = std::snprintf(text, sizeof text, "%0*X", digits, value);
    return std::u16string(text, text + length);
}

// The mnemonic padded to column 20, then the operand text.
std::u16string Line(std::u16string_view name, std::u16string_view operands) {
    std::u16string line(name);
    // resize would also cut a longer name, so Line suits only mnemonics that fit before the
    // column.
    line.resize(kOperandColumn, u' ');
    return line + std::u16string(operands);
}

// A switch at `position` after nops: the opcode, its padding, then `values` as s4.
Bytes SwitchAt(std::size_t position, std::uint8_t opcode, std::initializer_list<std::int32_t> values) {
    // Padding counts from the start of the code, so the nops in front decide how much there is.
    // With the opcode at 5 the size is 6, and two zeros bring the first value to 8; with it at 3
    // there would be none.
    Bytes code(position, 0x00);
    code.push_back(opcode);
    while (code.size() % 4 != 0) code.push_back(0x00);
    for (std::int32_t value : values) {
        // Unsigned, so that the shifts take the bare bits, high byte first: -5 goes in as FF FF FF
        // FB.
        auto v = static_cast<std::uint32_t>(value);
        for (int shift = 24; shift >= 0; shift -= 8) code.push_back(static_cast<std::uint8_t>(v >> shift));
    }
    return code;
}

// Together the widest range a tableswitch can claim, 2 to the power 32 targets. That number
// becomes 0 in 32 bits, so a count kept at that width would look like an empty table instead of
// one larger than the code.
constexpr std::int32_t kMinS4 = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMaxS4 = std::numeric_limits<std::int32_t>::max();

// code begins at offset 0 of the method, because targets and padding are worked out from position.
// A missing text means an instruction that is cut off, malformed or past the end; an undefined
// opcode does have a text.
struct TextCase {
    const char* name;
    Bytes code;
    std::size_t position;
    std::optional<std::u16string> text;
};

// Test names show the case's name rather than a dump of its bytes.
void PrintTo(const TextCase& c, std::ostream* out) { *out << c.name; }

class InstructionTextTest : public testing::TestWithParam<TextCase> {};

// A null pool is no failure: a constant is then shown as cp. and its index, with two digits for a
// one-byte index and four for two bytes.
TEST_P(InstructionTextTest, WithoutConstantPool) {
    const TextCase& c = GetParam();
    EXPECT_EQ(InstructionText(c.code, c.position, nullptr), c.text);
}

// Targets are position plus offset: goto_w at 1 with -1 gives 0, and ifnull at 2 with 0x10 gives
// 0x12. A sum below 0 is shown as its 32 bits, so jsr_w at 0 with -16 reads FFFFFFF0. The newarray
// codes 0, 3 and 12 name no type, yet they get a placeholder and still have a text. Case names
// become test names, so they must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, InstructionTextTest,
    testing::Values(
        TextCase{"aload_0_has_no_padding", {0x2A}, 0, u"aload_0"},
        TextCase{"bipush_signed", {0x10, 0xFF}, 0, Line(u"bipush", u"-1")},
        TextCase{"sipush_signed", {0x11, 0x80, 0x00}, 0, Line(u"sipush", u"-32768")},
        TextCase{"iload", {0x15, 0x0A}, 0, Line(u"iload", u"local.0A")},
        TextCase{"ret", {0xA9, 0x03}, 0, Line(u"ret", u"local.03")},
        TextCase{"iinc", {0x84, 0x05, 0xFF}, 0, Line(u"iinc", u"local.05, -1")},
        TextCase{"wide_iinc", {0xC4, 0x84, 0x01, 0x00, 0xFF, 0xFE}, 0, Line(u"wide iinc", u"local.0100, -2")},
        TextCase{"wide_astore", {0xC4, 0x3A, 0x12, 0x34}, 0, Line(u"wide astore", u"local.1234")},
        TextCase{"ldc_no_pool", {0x12, 0x07}, 0, Line(u"ldc", u"cp.07")},
        TextCase{"ldc_w_no_pool", {0x13, 0x01, 0x02}, 0, Line(u"ldc_w", u"cp.0102")},
        TextCase{"newarray_int", {0xBC, 0x0A}, 0, Line(u"newarray", u"atype:int")},
        TextCase{"newarray_boolean", {0xBC, 0x04}, 0, Line(u"newarray", u"atype:boolean")},
        TextCase{"newarray_long", {0xBC, 0x0B}, 0, Line(u"newarray", u"atype:long")},
        TextCase{"newarray_0", {0xBC, 0x00}, 0, Line(u"newarray", u"atype:UNKNOWN_ATYPE_0")},
        TextCase{"newarray_3", {0xBC, 0x03}, 0, Line(u"newarray", u"atype:UNKNOWN_ATYPE_3")},
        TextCase{"newarray_12", {0xBC, 0x0C}, 0, Line(u"newarray", u"atype:unknown")},
        TextCase{"invokeinterface_no_pool", {0xB9, 0x00, 0x05, 0x02, 0x00}, 0, Line(u"invokeinterface", u"cp.0005, 2")},
        TextCase{"multianewarray_no_pool", {0xC5, 0x00, 0x09, 0x03}, 0, Line(u"multianewarray", u"cp.0009, 3")},
        TextCase{"goto_w", {0x00, 0xC8, 0xFF, 0xFF, 0xFF, 0xFF}, 1, Line(u"goto_w", u"pos.00000000")},
        TextCase{"jsr_w_before_start", {0xC9, 0xFF, 0xFF, 0xFF, 0xF0}, 0, Line(u"jsr_w", u"pos.FFFFFFF0")},
        TextCase{"ifnull", {0x00, 0x00, 0xC6, 0x00, 0x10}, 2, Line(u"ifnull", u"pos.00000012")},
        TextCase{"undefined", {0xE0}, 0, u"undefined opcode"},
        TextCase{"invokedynamic_no_pool", {0xBA, 0x00, 0x07, 0x00, 0x00}, 0, Line(u"invokedynamic", u"cp.0007")},
        // not a branch, whatever its last four bytes say
        TextCase{"invokedynamic_is_no_goto_w", {0xBA, 0x12, 0x34, 0x00, 0x00}, 0, Line(u"invokedynamic", u"cp.1234")},
        TextCase{"invokedynamic_cut", {0xBA, 0x00, 0x07, 0x00}, 0, std::nullopt},
        TextCase{"breakpoint", {0xCA}, 0, u"breakpoint"},
        TextCase{"position_at_end", {0x00}, 1, std::nullopt},
        TextCase{"empty_code", {}, 0, std::nullopt},
        TextCase{"sipush_cut", {0x11, 0x01}, 0, std::nullopt},
        TextCase{"goto_w_cut", {0xC8, 0, 0, 0}, 0, std::nullopt},
        TextCase{"invokeinterface_cut", {0xB9, 0, 1, 1}, 0, std::nullopt},
        TextCase{"wide_nop", {0xC4, 0x00}, 0, std::nullopt},
        TextCase{"wide_alone", {0xC4}, 0, std::nullopt},
        TextCase{"wide_iinc_cut", {0xC4, 0x84, 0, 1, 0}, 0, std::nullopt},
        TextCase{"wide_iload_cut", {0xC4, 0x15, 0}, 0, std::nullopt},
        // Switches: default, then low, high and the offsets, or the pair count and the pairs; the
        // targets count from the switch's own position.
        TextCase{"tableswitch", SwitchAt(0, 0xAA, {0x20, 1, 2, 0x10, 0x18}), 0,
                 Line(u"tableswitch", u"l: 1, h: 2, def: pos.00000020, pos.(00000010, 00000018)")},
        TextCase{"tableswitch_at_5_padded_by_2", SwitchAt(5, 0xAA, {-5, -1, -1, 0x10}), 5,
                 Line(u"tableswitch", u"l: -1, h: -1, def: pos.00000000, pos.(00000015)")},
        TextCase{"tableswitch_target_missing", SwitchAt(0, 0xAA, {0x20, 1, 2, 0x10}), 0, std::nullopt},
        TextCase{"tableswitch_high_below_low", SwitchAt(0, 0xAA, {0, 5, 4}), 0, std::nullopt},
        TextCase{"tableswitch_header_cut", SwitchAt(0, 0xAA, {0}), 0, std::nullopt},
        TextCase{"tableswitch_larger_than_the_code", SwitchAt(0, 0xAA, {0, kMinS4, kMaxS4}), 0, std::nullopt},
        TextCase{"lookupswitch_empty", SwitchAt(1, 0xAB, {0x30, 0}), 1,
                 Line(u"lookupswitch", u"def: pos.00000031, (key:pos).()")},
        TextCase{"lookupswitch", SwitchAt(0, 0xAB, {0x40, 2, -5, 0x10, 2000, 0x20}), 0,
                 Line(u"lookupswitch", u"def: pos.00000040, (key:pos).(-5:00000010, 2000:00000020)")},
        TextCase{"lookupswitch_negative_count", SwitchAt(0, 0xAB, {0, -1}), 0, std::nullopt},
        TextCase{"lookupswitch_pairs_cut", SwitchAt(0, 0xAB, {0, 2, 1, 1}), 0, std::nullopt}),
    [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

TEST(InstructionText, BranchTargetsAreAbsolute) {
    // Sixteen nops put the goto at 0x10, so the target is 0x10 - 3 = 0x0D. With the goto at 0,
    // leaving out the addition of the position would go unnoticed.
    Bytes code(0x10, 0x00);
    code.insert(code.end(), {0xA7, 0xFF, 0xFD});  // goto -3 at 0x10
    EXPECT_EQ(InstructionText(code, 0x10, nullptr), Line(u"goto", u"pos.0000000D"));
}

TEST(InstructionText, ConstantOperandsWithPool) {
    test::PoolBuilder b;
    auto text = b.String(u"hello");
    // 2 to the power 40 has its only set bit in the upper half, so a text made from the lower 32
    // bits would read 0.
    auto big = b.Long(1LL << 40);
    auto println = b.Ref(kTagMethodref, u"java/io/PrintStream", u"println", u"(Ljava/lang/String;)V");
    auto size = b.Ref(kTagInterfaceMethodref, u"java/util/List", u"size", u"()I");
    auto matrix = b.Class(u"[[I");
    auto nat = b.NameAndType(u"x", u"I");
    const ConstantPool* pool = &b.pool();
    // ldc has a single index byte, so text and nat must stay below 256, which this small pool
    // ensures. The other instructions take the index high byte first.
    auto u8 = [](std::uint16_t v) { return static_cast<std::uint8_t>(v); };
    auto hi = [](std::uint16_t v) { return static_cast<std::uint8_t>(v >> 8); };
    EXPECT_EQ(InstructionText(Bytes{0x12, u8(text)}, 0, pool), Line(u"ldc", u"\"hello\""));
    EXPECT_EQ(InstructionText(Bytes{0x14, hi(big), u8(big)}, 0, pool), Line(u"ldc2_w", u"1099511627776"));
    EXPECT_EQ(InstructionText(Bytes{0xB6, hi(println), u8(println)}, 0, pool),
              Line(u"invokevirtual", u"void java.io.PrintStream.println(java.lang.String)"));
    EXPECT_EQ(InstructionText(Bytes{0xB9, hi(size), u8(size), 1, 0}, 0, pool),
              Line(u"invokeinterface", u"int java.util.List.size(), 1"));
    // The array class brings its own trailing blank, hence the blank before the comma.
    EXPECT_EQ(InstructionText(Bytes{0xC5, hi(matrix), u8(matrix), 2}, 0, pool),
              Line(u"multianewarray", u"int[][] , 2"));
    // Entries without a value text, and indexes outside the pool.
    EXPECT_EQ(InstructionText(Bytes{0x12, u8(nat)}, 0, pool), Line(u"ldc", u"invalid_cp." + Hex(nat, 2)));
    // A bad index doesn't fail the instruction. It is marked invalid_cp. and keeps the width of
    // its operand, two digits for ldc and four in the lines below.
    EXPECT_EQ(InstructionText(Bytes{0x12, 0x00}, 0, pool), Line(u"ldc", u"invalid_cp.00"));
    EXPECT_EQ(InstructionText(Bytes{0xB2, 0xFF, 0xFF}, 0, pool), Line(u"getstatic", u"invalid_cp.FFFF"));
    // The count is still shown, since it is read from the code and not from the pool.
    EXPECT_EQ(InstructionText(Bytes{0xB9, 0x12, 0x34, 1, 0}, 0, pool), Line(u"invokeinterface", u"invalid_cp.1234, 1"));
}

TEST(InstructionText, AppendKeepsWhatWasThereAndAddsNothingOnFailure) {
    // With text already in front, the padding has to count from the start of the instruction's own
    // text and not from the start of out.
    std::u16string out = u"00000000 : ";
    EXPECT_TRUE(AppendInstructionText(out, Bytes{0x10, 0x05}, 0, nullptr));
    EXPECT_EQ(out, u"00000000 : " + Line(u"bipush", u"5"));
    std::u16string unchanged = u"x";
    // The byte after wide decides whether the pair is valid, so nothing of the prefix may remain
    // in the text when that byte turns out to be nop.
    EXPECT_FALSE(AppendInstructionText(unchanged, Bytes{0xC4, 0x00}, 0, nullptr));
    EXPECT_EQ(unchanged, u"x");
}

TEST(InstructionText, EveryByteAtEveryCutNeverFails) {
    // Every opcode followed by 0 to 6 operand bytes of 0xFF: either a text or none, never a read
    // past the code (run under the sanitizers to see one).
    for (int op = 0; op < 256; ++op) {
        // The longest instruction of fixed length, wide iinc, has five bytes after its first, so
        // six leave one to spare. A switch is cut every time: at position 0 three bytes are
        // padding, which leaves at most three of the four that its default needs.
        for (std::size_t extra = 0; extra <= 6; ++extra) {
            Bytes code{static_cast<std::uint8_t>(op)};
            // resize fills only the new bytes, so the opcode stays. 0xFF makes each index the
            // largest of its width and each signed operand -1.
            code.resize(1 + extra, 0xFF);
            auto text = InstructionText(code, 0, nullptr);
            if (text) {
                EXPECT_FALSE(text->empty());
            }
        }
    }
}

}  // namespace
}  // namespace vel
