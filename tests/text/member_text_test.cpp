// Utf8 entry text, access flags, descriptors and the NameAndType and member reference texts.

#include <gtest/gtest.h>

#include <optional>

#include "base/text_convert.h"
#include "pool_builder.h"
#include "text/access_flags_text.h"
#include "text/descriptor_text.h"
#include "text/reference_text.h"
#include "text/utf8_text.h"

namespace vel {
namespace {

using test::PoolBuilder;

// U+1F600 is a surrogate pair, which modified UTF-8 stores as two three-byte sequences, so
// decoding must give back both halves. The entry with a raw zero is built with an explicit length
// of 5, as the literal would otherwise end at the zero.
TEST(Utf8EntryText, DecodesModifiedUtf8AndShowsEveryByte) {
    PoolBuilder b;
    auto plain = b.Utf8(u"h\u00e9llo \u4e16\U0001F600");
    auto zero = b.Utf8Bytes(std::string_view("ab\0cd", 5));
    auto empty = b.Utf8(u"");
    // An invalid byte is shown as its value, modified UTF-8's two-byte zero as U+0000.
    auto invalid = b.Utf8Bytes("a\xFF" "b\xC0\x80");
    EXPECT_EQ(Utf8EntryText(Utf8At(b.pool(), plain)), u"h\u00e9llo \u4e16\U0001F600");
    EXPECT_EQ(Utf8EntryText(Utf8At(b.pool(), zero)), u"ab\\x00cd");
    EXPECT_EQ(Utf8EntryText(Utf8At(b.pool(), empty)), u"");
    EXPECT_EQ(Utf8EntryText(Utf8At(b.pool(), invalid)), u"a\\xffb\\u0000");
    // A missing entry gives no text at all, which callers can tell apart from the empty text of an
    // empty entry.
    EXPECT_EQ(Utf8EntryText(nullptr), std::nullopt);
}

// The count is the number of characters replaced: two slashes the first time, none on the second
// call because the text already has dots.
TEST(SlashesToDots, ChangesInPlaceAndCounts) {
    std::u16string text = u"java/lang/String";
    EXPECT_EQ(SlashesToDots(text), 2u);
    EXPECT_EQ(text, u"java.lang.String");
    EXPECT_EQ(SlashesToDots(text), 0u);
}

// The form decides how the shared bits read. 0x0021 is 0x0001 plus 0x0020, so it is "public super"
// in the general form and "public synchronized" for a method. Bits 0x40 and 0x80 change their
// words in the same way.
TEST(AccessFlagsText, BothForms) {
    struct Case {
        std::uint16_t flags;
        FlagsForm form;
        const char16_t* text;
    };
    // Words come in ascending order of their bits, separated by one blank. 0x8000 has no word, so
    // alone it gives an empty text, and in 0xFFFF it adds nothing.
    const Case cases[] = {
        {0x0000, FlagsForm::kOther, u""},
        {0x0009, FlagsForm::kOther, u"public static"},
        {0x0009, FlagsForm::kMethod, u"public static"},
        {0x0021, FlagsForm::kOther, u"public super"},
        {0x0021, FlagsForm::kMethod, u"public synchronized"},
        {0x0040, FlagsForm::kOther, u"volatile"},
        {0x00C0, FlagsForm::kMethod, u"bridge varargs"},
        {0x0080, FlagsForm::kOther, u"transient"},
        {0x8000, FlagsForm::kOther, u""},
        {0xFFFF, FlagsForm::kOther,
         u"public private protected static final super volatile transient native interface abstract strict "
         u"synthetic annotation enum"},
        {0xFFFF, FlagsForm::kMethod,
         u"public private protected static final synchronized bridge varargs native interface abstract strict "
         u"synthetic annotation enum"},
    };
    for (const Case& c : cases) EXPECT_EQ(AccessFlagsText(c.flags, c.form), c.text) << std::hex << c.flags;
}

TEST(AccessFlagBoxes, TextsAndEnabledBoxesPerOwner) {
    // The enabled boxes of each owner as a mask of their bits, and the words of bits 0x20, 0x40, 0x80.
    struct Case {
        FlagsOwner owner;
        // A box may exist but be disabled, so this mask is compared apart from the mask of all
        // boxes.
        std::uint16_t enabled;
        std::u16string_view words[3];
    };
    // The masks follow what each owner may declare. A class and an inner class differ in the low
    // bits: 0x7631 has 0x20 but not 0x02, 0x04 or 0x08, while 0x761F has those three and not 0x20.
    const Case cases[] = {
        {FlagsOwner::kClass, 0x7631, {u"super", u"volatile", u"transient"}},
        {FlagsOwner::kMethod, 0x1DFF, {u"synchronized", u"bridge", u"varargs"}},
        {FlagsOwner::kField, 0x50DF, {u"super", u"volatile", u"transient"}},
        {FlagsOwner::kInnerClass, 0x761F, {u"super", u"volatile", u"transient"}},
    };
    for (const Case& c : cases) {
        std::uint16_t enabled = 0;
        std::uint16_t bits = 0;
        std::u16string words;
        for (const FlagBox& box : AccessFlagBoxes(c.owner)) {
            if (box.enabled) enabled |= box.bit;
            bits |= box.bit;
            // Each word is followed by a blank, the last one too, which is why the comparison
            // below adds a blank to the flags text.
            words += box.text;
            words += u' ';
        }
        EXPECT_EQ(enabled, c.enabled) << static_cast<int>(c.owner);
        // Disabled boxes count here as well: each owner shows the full range of bits, and only the
        // enabled state differs.
        EXPECT_EQ(bits, 0x7FFF) << "every bit but 0x8000 has a box";
        // The boxes show the same words as the flags text, in the same order.
        const FlagsForm form = c.owner == FlagsOwner::kMethod ? FlagsForm::kMethod : FlagsForm::kOther;
        EXPECT_EQ(words, AccessFlagsText(0x7FFF, form) + u' ');
        const auto boxes = AccessFlagBoxes(c.owner);
        // Boxes stand in bit order from 0x0001, so index 5 is bit 0x20, index 6 is 0x40 and index
        // 7 is 0x80. Code that looks up a box by index relies on that order.
        EXPECT_EQ(boxes[5].text, c.words[0]);
        EXPECT_EQ(boxes[6].text, c.words[1]);
        EXPECT_EQ(boxes[7].text, c.words[2]);
    }
}

// Up to four hex digits in either case are read, and an empty text counts as 0. A fifth digit, a
// "0x" prefix, a blank, a sign or a letter past f gives no value, not a partly read number.
TEST(ParseRawFlags, ReadsExactlyTheDigitsShown) {
    struct Case {
        std::u16string_view text;
        std::optional<std::uint16_t> flags;
    };
    const Case cases[] = {
        {u"", 0},          {u"0", 0},           {u"8001", 0x8001}, {u"ffff", 0xFFFF}, {u"aBc", 0x0ABC},
        {u"12345", {}},    {u"0x12", {}},       {u" 12", {}},      {u"12g", {}},      {u"-1", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseRawFlags(c.text), c.flags) << Utf16ToUtf8(c.text).value_or("");
}

// A missing text means that the descriptor must be refused. That differs from an odd but present
// text, which some malformed descriptors give.
struct DemangleCase {
    const char16_t* prefix;
    const char16_t* descriptor;
    const char16_t* name;
    std::optional<std::u16string> text;
};

// Test names show the descriptor rather than a dump of the case's bytes.
void PrintTo(const DemangleCase& c, std::ostream* out) {
    *out << Utf16ToUtf8(std::u16string(c.prefix) + u" " + c.descriptor + u" " + c.name).value_or("?");
}

class DemangleTest : public testing::TestWithParam<DemangleCase> {};

// Each case goes through three routes that must agree: the UTF-16 call that returns a text, the
// UTF-8 call that appends to one, and the length pass that only measures.
TEST_P(DemangleTest, GivesTheDeclaration) {
    const DemangleCase& c = GetParam();
    EXPECT_EQ(DemangleDescriptor(c.prefix, c.descriptor, c.name), c.text);
    // The same through the UTF-8 form that the texts of Utf8 constants use.
    std::u16string descriptor = c.descriptor;
    std::string utf8 = *Utf16ToUtf8(descriptor);
    // The text starts non-empty so that the test notices an append that overwrites what was there,
    // or a failure that leaves half a declaration behind.
    std::u16string out = u"kept|";
    bool made = AppendDeclaration(out, c.prefix, std::string_view(utf8), [&](std::u16string& o) { o += c.name; });
    EXPECT_EQ(made, c.text.has_value());
    // On failure the output must be exactly as before the call. For "(I)Q" the bad return type
    // comes after a good parameter, so nothing written for the parameter may remain.
    EXPECT_EQ(out, made ? u"kept|" + *c.text : u"kept|");
    // The length pass has to accept and refuse the same descriptors as the text pass, or a caller
    // that sizes by one and writes by the other would go wrong.
    EXPECT_EQ(DescriptorTextLength(std::u16string_view(descriptor)).has_value(), c.text.has_value());
}

// The array case "[[I" with name "a" gives "int[][] a": the dimensions precede the element type in
// the descriptor but follow it in the text. An empty name still leaves the blank after the type,
// as in "java.lang.String[] ".
INSTANTIATE_TEST_SUITE_P(
    Cases, DemangleTest,
    testing::Values(DemangleCase{u"", u"I", u"x", u"int x"},
                    DemangleCase{u"public", u"I", u"x", u"public int x"},
                    DemangleCase{u"", u"[[I", u"a", u"int[][] a"},
                    DemangleCase{u"private static final", u"J", u"serialVersionUID",
                                 u"private static final long serialVersionUID"},
                    DemangleCase{u"", u"(IJ)Z", u"f", u"boolean f(int, long)"},
                    DemangleCase{u"", u"()V", u"f", u"void f()"},
                    DemangleCase{u"", u"()V", u"run", u"void run()"},
                    DemangleCase{u"public static", u"([Ljava/lang/String;)V", u"main",
                                 u"public static void main(java.lang.String[])"},
                    DemangleCase{u"", u"(BCDFIJSZ)V", u"all", u"void all(byte, char, double, float, int, long, short, boolean)"},
                    DemangleCase{u"", u"([[JLjava/util/Map;[Z)[Ljava/lang/Object;", u"g",
                                 u"java.lang.Object[] g(long[][], java.util.Map, boolean[])"},
                    DemangleCase{u"", u"Ljava/lang/String;", u"s", u"java.lang.String s"},
                    DemangleCase{u"", u"[Ljava/lang/String;", u"", u"java.lang.String[] "},
                    DemangleCase{u"", u"LA\u00e9;", u"u", u"A\u00e9 u"},
                    DemangleCase{u"", u"java/lang/String", u"", std::nullopt},
                    DemangleCase{u"", u"Q", u"x", std::nullopt},
                    DemangleCase{u"", u"(I)Q", u"x", std::nullopt},
                    DemangleCase{u"", u"Ljava/lang/String", u"x", std::nullopt},
                    DemangleCase{u"", u"(L)V", u"x", std::nullopt},
                    DemangleCase{u"", u"", u"x", std::nullopt},
                    // Malformed but made only of type characters: texts without a crash, and never
                    // a character taken back that the parameter list did not write.
                    DemangleCase{u"public", u")V", u"f", u"public void f)"},
                    DemangleCase{u"", u"(I", u"f", u"(int,  f"},
                    DemangleCase{u"", u"(I)(J)V", u"f", u"void f(int)(long)"},
                    DemangleCase{u"", u"[", u"f", u" f"}));

// The member lists' rows: overloads tell apart by their parameter types, class names without their
// package.
TEST(MemberSignatureText, NameAndTypesWithoutPackages) {
    // A method shows its parameters and drops the return type, and a field shows " : " and its
    // type. The package is cut at the last slash, so "java/util/Map$Entry" becomes "Map$Entry" and
    // a class without a package stays whole.
    const struct {
        std::u16string_view name, descriptor;
        std::optional<std::u16string_view> text;
    } cases[] = {
        {u"abbreviate", u"(Ljava/lang/String;I)Ljava/lang/String;", u"abbreviate(String, int)"},
        {u"abbreviate", u"(Ljava/lang/String;II)Ljava/lang/String;", u"abbreviate(String, int, int)"},
        {u"abbreviate", u"(Ljava/lang/String;Ljava/lang/String;I)Ljava/lang/String;",
         u"abbreviate(String, String, int)"},
        {u"run", u"()V", u"run()"},
        {u"<init>", u"([[JLjava/util/Map$Entry;[Z)V", u"<init>(long[][], Map$Entry, boolean[])"},
        {u"f", u"(LNoPackage;)V", u"f(NoPackage)"},
        {u"MAX", u"I", u"MAX : int"},
        {u"names", u"[Ljava/lang/String;", u"names : String[]"},
        {u"u", u"LA\u00e9/B\u00e9;", u"u : B\u00e9"},
        {u"x", u"(I)Q", std::nullopt},
        {u"x", u"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.descriptor.begin(), c.descriptor.end()));
        auto text = MemberSignatureText(c.name, c.descriptor);
        // Stops the test when only one side has a text, so that both optionals can be dereferenced
        // below.
        ASSERT_EQ(text.has_value(), c.text.has_value());
        if (text) {
            EXPECT_EQ(*text, *c.text);
        }
    }
}

// The length is an upper bound and need not be exact, hence the comparison with at least the size
// of the types' text. A result below that size would be too small for a buffer reserved from it.
TEST(Descriptor, LengthPassCountsEnoughForTheTypes) {
    auto length = DescriptorTextLength(std::u16string_view(u"([[JLjava/util/Map;[Z)[Ljava/lang/Object;"));
    ASSERT_TRUE(length);
    EXPECT_GE(*length, std::u16string_view(u"java.lang.Object[](long[][], java.util.Map, boolean[])").size());
}

// These texts show the constants as stored: class names keep their slashes and descriptors stay
// undecoded, unlike in the declaration texts above.
TEST(ReferenceTexts, NameAndTypeAndMemberReference) {
    PoolBuilder b;
    auto method = b.Ref(kTagMethodref, u"java/lang/Object", u"<init>", u"()V");
    auto field = b.Ref(kTagFieldref, u"java/lang/Integer", u"MAX_VALUE", u"I");
    const auto& pool = b.pool();
    const auto* method_entry = ConstantAt(pool, method);
    EXPECT_EQ(MemberRefText(pool, method_entry), u"class: java/lang/Object, name: <init>, descriptor: ()V");
    EXPECT_EQ(RefClassName(pool, ConstantAt(pool, field)), u"java/lang/Integer");
    // The second index of a member reference is its NameAndType entry and the first is its class,
    // so this reaches the entry that the reference itself uses.
    auto name_and_type = ConstantAs<CONSTANT_U16U16_info>(pool, method, kTagMethodref)->Second();
    EXPECT_EQ(NameAndTypeText(pool, ConstantAt(pool, name_and_type)), u"name: <init>, descriptor: ()V");
}

// Each entry breaks one step of the chain from reference to class, name and descriptor. A failed
// step must give no text at all, never one with a part left out.
TEST(ReferenceTexts, FailedLookupsGiveNoText) {
    PoolBuilder b;
    auto klass = b.Class(u"p/A");
    auto utf8 = b.Utf8(u"x");
    auto long_value = b.Long(1);
    auto nat_to_class = b.Pair(kTagNameAndType, utf8, klass);       // descriptor index names a Class
    auto nat_past_end = b.Pair(kTagNameAndType, utf8, 999);
    auto nat_to_gap = b.Pair(kTagNameAndType, utf8, long_value + 1);  // the slot after a Long
    auto good_nat = b.Pair(kTagNameAndType, utf8, utf8);
    auto ref_to_utf8_class = b.Pair(kTagFieldref, utf8, good_nat);  // class index names a Utf8 entry
    auto ref_to_bad_nat = b.Pair(kTagFieldref, klass, nat_to_class);
    // Index 0 is never an entry of a constant pool, so a reference with class index 0 has no class
    // to name.
    auto ref_to_zero = b.Pair(kTagMethodref, 0, good_nat);
    const auto& pool = b.pool();
    EXPECT_EQ(NameAndTypeText(pool, ConstantAt(pool, nat_to_class)), std::nullopt);
    EXPECT_EQ(NameAndTypeText(pool, ConstantAt(pool, nat_past_end)), std::nullopt);
    EXPECT_EQ(NameAndTypeText(pool, ConstantAt(pool, nat_to_gap)), std::nullopt);
    // The lookup checks only that both indexes name Utf8 entries. "x" is no valid descriptor but
    // is shown all the same, which makes this entry a sound half for the broken references.
    EXPECT_EQ(NameAndTypeText(pool, ConstantAt(pool, good_nat)), u"name: x, descriptor: x");
    EXPECT_EQ(MemberRefText(pool, ConstantAt(pool, ref_to_utf8_class)), std::nullopt);
    EXPECT_EQ(RefClassName(pool, ConstantAt(pool, ref_to_utf8_class)), std::nullopt);
    EXPECT_EQ(MemberRefText(pool, ConstantAt(pool, ref_to_bad_nat)), std::nullopt);
    // Only the class index is followed here, so the broken NameAndType does not matter, while the
    // full text of the same reference fails.
    EXPECT_EQ(RefClassName(pool, ConstantAt(pool, ref_to_bad_nat)), u"p/A");
    EXPECT_EQ(MemberRefText(pool, ConstantAt(pool, ref_to_zero)), std::nullopt);
    // A member reference is no NameAndType entry and the other way round.
    EXPECT_EQ(NameAndTypeText(pool, ConstantAt(pool, ref_to_bad_nat)), std::nullopt);
    // Both kinds hold two 16-bit indexes, so only the tag tells them apart. Without the tag check,
    // a NameAndType would be read as a class and a member.
    EXPECT_EQ(MemberRefText(pool, ConstantAt(pool, good_nat)), std::nullopt);
    EXPECT_EQ(MemberRefText(pool, nullptr), std::nullopt);
}

}  // namespace
}  // namespace vel
