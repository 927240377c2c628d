// The patch editor's rules: hex text to bytes, what typing and pasting let in, applying a patch
// with its length change, and the status shown while typing.

#include <gtest/gtest.h>

#include "base/text_convert.h"
#include "text/code_patch.h"
#include "text/hex_bytes.h"

namespace vel {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Anything that is not a hex digit is skipped and the digits pair up from the left, so an odd
// count leaves the last digit as a byte of its own: "ABC" gives AB and then 0C, not 0A and BC. A
// text without a single hex digit gives no value rather than an empty list.
TEST(HexBytes, TextToBytes) {
    struct Case {
        std::u16string_view text;
        std::optional<Bytes> bytes;
    } cases[] = {
        {u"B6 00 05", Bytes{0xB6, 0x00, 0x05}},
        {u"b6 0 5", Bytes{0xB6, 0x05}},  // the digits pair up whatever stands between them
        {u"ABC", Bytes{0xAB, 0x0C}},
        {u"B", Bytes{0x0B}},
        {u"1 2", Bytes{0x12}},
        {u"", std::nullopt},
        {u"  xyz ", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        EXPECT_EQ(HexTextToBytes(c.text), c.bytes);
    }
}

TEST(HexBytes, BytesToText) {
    EXPECT_EQ(BytesToHexText(Bytes{0xB6, 0x00, 0x05}), u"B6 00 05");
    EXPECT_EQ(BytesToHexText(Bytes{0x0A}), u"0A");
    EXPECT_EQ(BytesToHexText(Bytes{}), u"");
}

// The line break stands between lines and not after the last one: seven bytes at three to a line
// give 3 + 3 + 1, and six give two full lines with no empty third.
TEST(HexBytes, BytesToLines) {
    Bytes bytes;
    for (int i = 0; i < 7; ++i) bytes.push_back(static_cast<std::uint8_t>(i));
    EXPECT_EQ(BytesToHexLines(bytes, 3), u"00 01 02\n03 04 05\n06");
    EXPECT_EQ(BytesToHexLines(Bytes(bytes.begin(), bytes.begin() + 6), 3), u"00 01 02\n03 04 05");
    EXPECT_EQ(BytesToHexLines(Bytes{0xB6, 0x00, 0x05}, 16), u"B6 00 05");
    EXPECT_EQ(BytesToHexLines({}, 16), u"");
    // A line break is no hex digit, so the parser skips it, and lines of 2, 2, 2 and 1 bytes read
    // back as the same seven bytes.
    EXPECT_EQ(HexTextToBytes(BytesToHexLines(bytes, 2)), bytes);
}

// Typing is stricter than parsing: a space may be typed, but an x or a line break is turned away
// although HexTextToBytes would read past it. HexInputCharacter then raises letters to upper case
// and leaves digits alone.
TEST(HexBytes, TypedCharacters) {
    for (char16_t c : std::u16string_view(u"0123456789abcdefABCDEF ")) EXPECT_TRUE(IsHexInputCharacter(c)) << char(c);
    for (char16_t c : std::u16string_view(u"gGxX-\t\n,.zZ")) EXPECT_FALSE(IsHexInputCharacter(c)) << char(c);
    EXPECT_EQ(HexInputCharacter(u'b'), u'B');
    EXPECT_EQ(HexInputCharacter(u'7'), u'7');
}

// The 0 of a 0x prefix has to go together with its x, or it would count as a digit: "0xB6"
// stripped of the x alone is "0B6", which pairs up as 0B and 06. A zero with no x after it stays,
// as in "00 10". Commas and line breaks vanish without leaving a space, so "0X0a,0x0B" becomes
// "0A0B".
TEST(HexBytes, PasteDropsOnlyThePrefixes) {
    struct Case {
        std::u16string_view pasted;
        std::u16string_view accepted;
        Bytes bytes;
    } cases[] = {
        {u"0xB6 0x00 0x05", u"B6 00 05", {0xB6, 0x00, 0x05}},
        {u"0x01 0x02", u"01 02", {0x01, 0x02}},
        {u"0X0a,0x0B", u"0A0B", {0x0A, 0x0B}},
        {u"b6 00 05\n", u"B6 00 05", {0xB6, 0x00, 0x05}},
        {u"00 10", u"00 10", {0x00, 0x10}},
        {u"ghij 1f", u" 1F", {0x1F}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pasted.begin(), c.pasted.end()));
        EXPECT_EQ(PastedHexText(c.pasted), c.accepted);
        EXPECT_EQ(HexTextToBytes(PastedHexText(c.pasted)), c.bytes);
    }
}

// A patch overwrites bytes in place and does not shift what follows, so the length changes only
// when the patch runs past the end: three bytes at offset 5 of this six-byte code end at 8, and
// the code grows to 8. A patch shorter than the old instruction leaves that instruction's
// remaining bytes, here 00 05, to be read as code.
TEST(CodePatch, Apply) {
    // iload 5 (2 bytes), invokevirtual #5 (3 bytes), return.
    const Bytes code{0x15, 0x05, 0xB6, 0x00, 0x05, 0xB1};
    struct Case {
        const char* name;
        std::size_t offset;
        Bytes patch;
        PatchOutcome outcome;
        Bytes result;
    } cases[] = {
        {"same length", 2, {0xB8, 0x00, 0x07}, PatchOutcome::kApplied, {0x15, 0x05, 0xB8, 0x00, 0x07, 0xB1}},
        {"shorter leaves the old bytes after it", 2, {0x00}, PatchOutcome::kApplied,
         {0x15, 0x05, 0x00, 0x00, 0x05, 0xB1}},
        {"longer overwrites what follows", 0, {0xB6, 0x00, 0x09}, PatchOutcome::kApplied,
         {0xB6, 0x00, 0x09, 0x00, 0x05, 0xB1}},
        {"last instruction grows the code", 5, {0xB8, 0x00, 0x07}, PatchOutcome::kApplied,
         {0x15, 0x05, 0xB6, 0x00, 0x05, 0xB8, 0x00, 0x07}},
        {"no bytes", 2, {}, PatchOutcome::kNothingToApply, code},
        {"offset past the end", 7, {0x00}, PatchOutcome::kNothingToApply, code},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // ApplyCodePatch changes its argument, so each case starts from a fresh copy.
        Bytes patched = code;
        EXPECT_EQ(ApplyCodePatch(patched, c.offset, c.patch), c.outcome);
        EXPECT_EQ(patched, c.result);
    }
}

TEST(CodePatch, EmptyCodeTakesTheBytesAsTheWholeCode) {
    Bytes code;
    // An offset equal to the code's length is still accepted and appends; here both are 0.
    EXPECT_EQ(ApplyCodePatch(code, 0, Bytes{0x03, 0xAC}), PatchOutcome::kApplied);
    EXPECT_EQ(code, (Bytes{0x03, 0xAC}));
}

TEST(CodePatch, CodeLongerThanTheLimitIsRefused) {
    // With L as the limit, the code has L - 2 bytes and the patch starts at L - 3. Three bytes end
    // at L and are taken; four would end at L + 1 and are refused.
    Bytes code(kMaxCodeLength - 2, 0x00);
    const Bytes fits{0xB6, 0x00, 0x05};  // ends exactly at the limit
    const Bytes one_more{0xB6, 0x00, 0x05, 0x00};
    Bytes refused = code;
    EXPECT_EQ(ApplyCodePatch(refused, code.size() - 1, Bytes(4, 0xB1)), PatchOutcome::kCodeTooLong);
    // A refused patch must leave the code untouched, not partly overwritten.
    EXPECT_EQ(refused, code);
    EXPECT_EQ(ApplyCodePatch(code, code.size() - 1, fits), PatchOutcome::kApplied);
    EXPECT_EQ(code.size(), kMaxCodeLength);
    Bytes full = code;
    // At full length, one byte appended and four bytes written over the last three both end one
    // byte past the limit.
    EXPECT_EQ(ApplyCodePatch(code, code.size(), Bytes{0xB1}), PatchOutcome::kCodeTooLong);
    EXPECT_EQ(ApplyCodePatch(code, code.size() - 3, one_more), PatchOutcome::kCodeTooLong);
    EXPECT_EQ(code, full);
}

// A tableswitch with low 0 and high 1: the padding, then default, low, high and two offsets.
Bytes TableSwitchAt(std::size_t offset) {
    Bytes bytes{0xAA};
    // The operands of a tableswitch start at the next multiple of four, counted from the start of
    // the code. The opcode at offset 0 therefore needs three padding bytes, at offset 1 two, and
    // at offset 3 none.
    bytes.resize(1 + (3 - offset % 4), 0x00);
    // Five big-endian 32-bit values, 20 bytes in all: default 20, low 0, high 1, and the jump
    // offsets 20 and 24 for the two keys.
    for (std::uint8_t v : {0, 0, 0, 20, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 20, 0, 0, 0, 24}) bytes.push_back(v);
    return bytes;
}

// The length and the instruction text fail separately: an incomplete instruction has a length
// message of its own while the instruction just reads "error". C4 60 is wrong whatever follows,
// because wide cannot precede iadd, whereas C4 alone is only too short. The texts are compared
// exactly.
TEST(CodePatch, StatusWhileTyping) {
    struct Case {
        const char* name;
        std::size_t offset;
        Bytes bytes;
        std::u16string length;
        std::u16string instruction;
    } cases[] = {
        {"one digit is a byte", 0, {0x0B}, u"1", u"fconst_0"},
        {"undefined opcode", 0, {0xCB}, u"undefined opcode", u"undefined opcode"},
        {"invalid wide", 0, {0xC4, 0x60}, u"error", u"error"},
        {"switch header not typed yet", 0, {0xAA, 0x00, 0x00, 0x00}, u"buffer to small", u"error"},
        {"wide not complete", 0, {0xC4}, u"buffer to small", u"error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PatchStatus status = PatchStatusOf(c.offset, c.bytes);
        EXPECT_EQ(status.length, c.length);
        EXPECT_EQ(status.instruction, c.instruction);
    }
}

// Offsets 0 to 7 meet each of the four alignments twice. The expected sizes run 24, 23, 22, 21 and
// then repeat.
TEST(CodePatch, SwitchPaddingFollowsTheOffset) {
    for (std::size_t offset = 0; offset < 8; ++offset) {
        SCOPED_TRACE(offset);
        const Bytes sw = TableSwitchAt(offset);
        const std::size_t expected = 1 + (3 - offset % 4) + 20;
        EXPECT_EQ(sw.size(), expected);
        PatchStatus status = PatchStatusOf(offset, sw);
        EXPECT_EQ(status.length, Utf8ToUtf16(std::to_string(expected)));
        EXPECT_EQ(status.instruction.substr(0, 11), u"tableswitch");
        // One byte short of the last offset: the length is known, the instruction not yet whole.
        PatchStatus short_one = PatchStatusOf(offset, Bytes(sw.begin(), sw.end() - 1));
        EXPECT_EQ(short_one.instruction, u"error");
        // Typed at a neighbouring alignment the same bytes mean another padding.
        if (offset % 4 != 3) {
            // Bytes built for offset 0 carry three padding bytes, but offset 1 calls for two. The
            // default is then read one byte early, as 0 instead of 20, and the values after it
            // shift as well.
            EXPECT_NE(PatchStatusOf(offset + 1, sw).instruction, status.instruction);
        }
    }
}

// Instructions start at 0, 1, 2, 3 and 6. The end of the typed bytes decides the remark: from
// offset 1, two bytes end at 3, a boundary, so the instruction at 2 is simply overwritten; three
// bytes end at 4, inside invokevirtual, so the cut at 3 is reported instead. The leading number is
// the length of the first typed instruction alone. Unfinished typed bytes get no remark about a
// cut, since more are still to come.
TEST(CodePatch, StatusSaysWhatTheBytesWouldBreakInTheCode) {
    // nop; iconst_0; istore_1; invokevirtual #5; return. The last typed instruction's own faults are
    // the status texts' business, as without the code.
    const Bytes code{0x00, 0x03, 0x3C, 0xB6, 0x00, 0x05, 0xB1};
    struct Case {
        const char* name;
        std::size_t offset;
        Bytes bytes;
        std::u16string length;
    } cases[] = {
        {"one instruction for one", 1, {0x04}, u"1"},
        {"two for two", 1, {0x04, 0x3D}, u"1, also overwrites the instruction at 2"},
        {"over the next instruction's operands", 1, {0x03, 0x3C, 0xB1}, u"1, cuts into the instruction at 3"},
        {"a two-byte instruction over a one-byte one", 1, {0x10, 0x07}, u"2, also overwrites the instruction at 2"},
        {"a two-byte instruction cutting in", 2, {0x10, 0x07}, u"2, cuts into the instruction at 3"},
        {"shorter than the instruction it starts", 3, {0xB1}, u"1, cuts into the instruction at 3"},
        {"an undefined opcode after the first", 1, {0x04, 0xCB}, u"1, byte 1 is an undefined opcode"},
        {"the first undefined says so itself", 1, {0xCB}, u"undefined opcode"},
        {"past the end of the code", 6, {0xAC, 0xB1}, u"1"},
        {"over the last instruction and past the end", 3, {0x00, 0x00, 0x00, 0x00, 0x00}, u"1, also overwrites the instruction at 6"},
        {"an unfinished instruction", 3, {0xB6, 0x00}, u"3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PatchStatus status = PatchStatusOf(code, c.offset, c.bytes);
        EXPECT_EQ(status.length, c.length);
        // The surrounding code may add to the length text only; the instruction text has to match
        // the overload that knows no code.
        EXPECT_EQ(status.instruction, PatchStatusOf(c.offset, c.bytes).instruction);
    }
}

TEST(CodePatch, StatusOfTheExistingCode) {
    const Bytes code{0x15, 0x05, 0xB6, 0x00, 0x05, 0xB1};
    PatchStatus status = CodeStatusAt(code, 2);
    EXPECT_EQ(status.length, u"3");
    EXPECT_EQ(status.instruction.substr(0, 13), u"invokevirtual");
    // Empty code is reported like an instruction that is not complete, so offset 0 needs no
    // special handling by the caller.
    EXPECT_EQ(CodeStatusAt({}, 0).length, u"buffer to small");
}

}  // namespace
}  // namespace vel
