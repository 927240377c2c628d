// The rules behind the Utf8 and value editors: what a Save stores.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>

#include "base/text_convert.h"
#include "text/constant_value_edit.h"
#include "text/utf8_edit.h"
#include "text/utf8_text.h"

namespace vel {
namespace {

// Builds an entry straight from bytes, without any encoding step, so that it can hold sequences no
// encoder would produce.
std::unique_ptr<CONSTANT_Utf8_info> Raw(std::string_view bytes) {
    return std::make_unique<CONSTANT_Utf8_info>(
        nullptr, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// Different bytes can stand for the same character: 00 and C0 80 are both U+0000, and F0 9F 98 80
// is the same character as the surrogate pair ED A0 BD ED B8 80. The shown text has to keep them
// apart, or saving without a change would rewrite the constant.
TEST(MakeEditedUtf8, TheShownTextGivesTheOwnBytesBack) {
    // Strings a plain text cannot hold as they are: the editor's escapes keep every byte.
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The explicit length 3 keeps the zero byte, where a plain literal would end the string. The
    // split literal after it stops the b from being read as another digit of the \x80 escape.
    const Case cases[] = {
        {"zero byte", std::string("a\0b", 3)},
        {"modified UTF-8 zero", "a\xC0\x80" "b"},
        {"surrogate pair as two 3-byte sequences", "\xED\xA0\xBD\xED\xB8\x80"},
        {"lone surrogates", "\xED\xA0\xBD|\xED\xB8\x80"},
        {"CR and CRLF", "a\rb\r\nc"},
        {"line and paragraph separators, no-break space", "\xE2\x80\xA8\xE2\x80\xA9\xC2\xA0"},
        {"invalid bytes", "x\xFFy\x80\xC1\x81\xE4\xB8"},
        {"a 4-byte sequence", "\xF0\x9F\x98\x80"},
        {"backslashes and what looks like escapes", "\\u0041\\x41\\\\"},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        Utf8Edit edit = MakeEditedUtf8(Utf8EditText(*Raw(c.bytes)), nullptr);
        // A refused text has no entry, so this check must stop the test before the entry is used.
        ASSERT_TRUE(edit.entry) << c.what;
        EXPECT_EQ(edit.entry->String(), c.bytes) << c.what;
        EXPECT_FALSE(edit.entry->error());
    }
}

TEST(MakeEditedUtf8, ChangedTextIsEncodedOrRefused) {
    struct Case {
        std::u16string text;
        std::optional<std::string> bytes;  // none: refused
        std::u16string refusal;
    };
    // The limit counts encoded bytes, not characters, because a class file stores the length of a
    // Utf8 constant in 16 bits. That gives 65,535 letters, but only 21,845 euro signs.
    const std::u16string limit(65535, u'a');
    const std::u16string three_byte_limit(21845, u'\u20AC');  // 3 bytes each: 65,535
    std::string euros;
    for (int i = 0; i < 21845; ++i) euros += "\xE2\x82\xAC";
    const std::u16string too_long(kUtf8TooLongMessage);
    // Two bytes for each U+0000 make 65,534 for 32,767 of them, which fits, and 65,536 for one
    // more. In the refusal of "a\qb" the position counts from 1, so the backslash is character 2.
    const Case cases[] = {
        {u"new", "new", {}},
        {u"\u00e9t\u00e9", "\xC3\xA9t\xC3\xA9", {}},
        {u"", "", {}},
        {limit, std::string(65535, 'a'), {}},
        {limit + u"a", std::nullopt, too_long},
        {three_byte_limit, euros, {}},
        {three_byte_limit + u"a", std::nullopt, too_long},
        // U+0000 takes two bytes: 32,768 of them are too many.
        {std::u16string(32767, u'\0'), [] { std::string s; for (int i = 0; i < 32767; ++i) s += "\xC0\x80"; return s; }(), {}},
        {std::u16string(32768, u'\0'), std::nullopt, too_long},
        // A pasted lone surrogate is a code unit of its own.
        {std::u16string(1, char16_t(0xD800)), "\xED\xA0\x80", {}},
        {u"a\\qb", std::nullopt, u"\"\\q\" at character 2 is not an escape: a backslash is written \\\\."},
    };
    for (const Case& c : cases) {
        Utf8Edit edit = MakeEditedUtf8(c.text, nullptr);
        if (c.bytes) {
            // Only the size is printed on failure, as some of these texts run to more than 65,000
            // characters.
            ASSERT_TRUE(edit.entry) << c.text.size();
            EXPECT_EQ(edit.entry->String(), *c.bytes);
        } else {
            EXPECT_FALSE(edit.entry) << c.text.size();
            EXPECT_EQ(edit.refusal, c.refusal) << c.text.size();
        }
    }
}

TEST(ValueForms, BothFormsOfEachKind) {
    struct Case {
        ValueKind kind;
        // The 32-bit kinds use the low half and leave the upper half zero: the integer -1 is
        // 0xFFFFFFFF, not sign-extended.
        std::uint64_t bits;
        std::u16string decimal;
        std::u16string hex;
    };
    // The hex form is padded to the full width, 8 or 16 digits. The decimal form is short but
    // still leads back to the same bits: 3DCCCCCD shows as "0.1", and negative zero keeps its sign
    // because 80000000 is not the same value as 00000000.
    const Case cases[] = {
        {ValueKind::kInteger, 12, u"12", u"0000000C"},
        {ValueKind::kInteger, 0xFFFFFFFF, u"-1", u"FFFFFFFF"},
        {ValueKind::kInteger, 0x80000000, u"-2147483648", u"80000000"},
        {ValueKind::kLong, 0x8000000000000000, u"-9223372036854775808", u"8000000000000000"},
        {ValueKind::kLong, 1234567890123, u"1234567890123", u"0000011F71FB04CB"},
        {ValueKind::kFloat, std::bit_cast<std::uint32_t>(3.5f), u"3.5", u"40600000"},
        {ValueKind::kFloat, std::bit_cast<std::uint32_t>(0.1f), u"0.1", u"3DCCCCCD"},
        {ValueKind::kFloat, std::bit_cast<std::uint32_t>(-0.0f), u"-0.0", u"80000000"},
        {ValueKind::kFloat, std::bit_cast<std::uint32_t>(1e10f), u"1.0E10", u"501502F9"},
        {ValueKind::kDouble, std::bit_cast<std::uint64_t>(2.5), u"2.5", u"4004000000000000"},
        {ValueKind::kDouble, std::bit_cast<std::uint64_t>(0.1), u"0.1", u"3FB999999999999A"},
        {ValueKind::kDouble, std::bit_cast<std::uint64_t>(-std::numeric_limits<double>::infinity()), u"-Infinity", u"FFF0000000000000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecimalForm(c.kind, c.bits), c.decimal);
        EXPECT_EQ(HexForm(c.kind, c.bits), c.hex);
        // Each form reads back as the same bits, and Save takes the pair.
        EXPECT_EQ(ParseDecimalForm(c.kind, c.decimal), c.bits) << Utf16ToUtf8(c.decimal).value_or("");
        EXPECT_EQ(ParseHexForm(c.kind, c.hex), c.bits);
        EXPECT_EQ(SavedValueBits(c.kind, c.decimal, c.hex), c.bits);
    }
}

TEST(ValueForms, TextsThatAreNoNumberOfTheKindAreRefused) {
    struct Case {
        ValueKind kind;
        std::u16string_view text;
    };
    // Out-of-range input is refused rather than wrapped or rounded: 4294967297 cut to 32 bits
    // would become 1, and 1e39 and 1e309 would become infinity. The whole text has to be a number,
    // so trailing letters, a leading space and a decimal comma are refused too.
    const Case decimal_cases[] = {
        {ValueKind::kInteger, u"12abc"},       {ValueKind::kInteger, u"4294967297"}, {ValueKind::kInteger, u"2147483648"},
        {ValueKind::kInteger, u"1.5"},         {ValueKind::kInteger, u""},           {ValueKind::kInteger, u" 1"},
        {ValueKind::kLong, u"9223372036854775808"}, {ValueKind::kFloat, u"1,5"},     {ValueKind::kFloat, u"1e39"},
        {ValueKind::kDouble, u"1e309"},        {ValueKind::kDouble, u"x"},
    };
    for (const Case& c : decimal_cases) {
        EXPECT_EQ(ParseDecimalForm(c.kind, c.text), std::nullopt) << Utf16ToUtf8(c.text).value_or("");
    }
    // One digit more than the kind's width is refused, as is any other character. "error" starts
    // with a valid hex digit, so reading only a leading part would accept it.
    const Case hex_cases[] = {
        {ValueKind::kInteger, u"123456789"}, {ValueKind::kFloat, u"1G"}, {ValueKind::kLong, u"12345678901234567"},
        {ValueKind::kDouble, u"error"},
    };
    for (const Case& c : hex_cases) {
        EXPECT_EQ(ParseHexForm(c.kind, c.text), std::nullopt) << Utf16ToUtf8(c.text).value_or("");
    }
    // Forms that disagree are no value to save.
    EXPECT_EQ(SavedValueBits(ValueKind::kInteger, u"12", u"0000000D"), std::nullopt);
    // The hex text may be a message instead of digits; the decimal alone is then not enough to
    // save.
    EXPECT_EQ(SavedValueBits(ValueKind::kInteger, u"12", u"error"), std::nullopt);
    // "1.5" reads the same under every locale.
    EXPECT_EQ(ParseDecimalForm(ValueKind::kDouble, u"1.5"), std::bit_cast<std::uint64_t>(1.5));
}

// The decimal form of a NaN cannot tell one payload from another, so the saved bits have to come
// from the hex form, with the decimal only confirming that the value is a NaN.
TEST(ValueForms, NaNKeepsItsPayload) {
    const std::uint32_t float_nan = 0x7FC01234;
    const std::uint64_t double_nan = 0xFFF8000000ABCDEF;
    EXPECT_EQ(SavedValueBits(ValueKind::kFloat, DecimalForm(ValueKind::kFloat, float_nan),
                             HexForm(ValueKind::kFloat, float_nan)),
              float_nan);
    EXPECT_EQ(SavedValueBits(ValueKind::kDouble, DecimalForm(ValueKind::kDouble, double_nan),
                             HexForm(ValueKind::kDouble, double_nan)),
              double_nan);
    // A NaN's decimal does not agree with a number's bits.
    EXPECT_EQ(SavedValueBits(ValueKind::kFloat, u"nan", u"40600000"), std::nullopt);
}

TEST(ValueForms, EntriesStoreTheirBits) {
    CONSTANT_U32_info integer(nullptr, kTagInteger, 5);
    CONSTANT_U32U32_info wide(nullptr, kTagDouble, 1, 2);
    CONSTANT_U16_info klass(nullptr, kTagClass, 1);
    EXPECT_EQ(ValueKindOf(&integer), ValueKind::kInteger);
    EXPECT_EQ(ValueKindOf(&wide), ValueKind::kDouble);
    EXPECT_EQ(ValueKindOf(&klass), std::nullopt);
    EXPECT_EQ(ValueKindOf(nullptr), std::nullopt);
    // First() is the upper half and Second() the lower: 1 and 2 make 0x0000000100000002.
    EXPECT_EQ(ValueBits(wide), 0x0000000100000002u);
    // The result tells whether the entry changed: storing the bits it already holds gives false,
    // which lets a caller see that nothing was edited.
    EXPECT_FALSE(StoreValueBits(wide, 0x0000000100000002u));
    EXPECT_TRUE(StoreValueBits(wide, 0xAABBCCDD11223344u));
    EXPECT_EQ(wide.First(), 0xAABBCCDDu);
    EXPECT_EQ(wide.Second(), 0x11223344u);
    EXPECT_TRUE(StoreValueBits(integer, 7));
    EXPECT_EQ(integer.Value(), 7u);
}

}  // namespace
}  // namespace vel
