#include <gtest/gtest.h>

#include "base/text_convert.h"

namespace vel {
namespace {

// A byte that cannot start a sequence is one replacement character; a lead byte with the
// continuation bytes after it that do not form a character (overlong form, surrogate half, value
// past U+10FFFF, cut off) is one replacement character as a whole.
TEST(TextConvert, DecodesUtf8ReplacingInvalidSequences) {
    struct Case {
        std::string utf8;
        std::u16string text;
    } cases[] = {
        {"", u""},
        {"ABC", u"ABC"},
        {"\xC3\xA9", u"\u00E9"},
        {"\xE4\xB8\x96", u"\u4E16"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},  // a supplementary character becomes a surrogate pair
        {"\xC0\x80", u"\uFFFD"},              // the modified UTF-8 zero is an overlong form
        {"a\xFF" "b", u"a\uFFFD" "b"},
        {"\x80\x80", u"\uFFFD\uFFFD"},        // continuation bytes without a lead
        {"\xED\xA0\x80", u"\uFFFD"},          // an encoded surrogate half
        {"\xED\xA0\x80\xED\xB0\x80", u"\uFFFD\uFFFD"},  // modified UTF-8's supplementary form
        {"\xF4\x90\x80\x80", u"\uFFFD"},      // past U+10FFFF
        {"x\xE4\xB8", u"x\uFFFD"},             // cut off at the end
        {"\xE4\xB8" "y", u"\uFFFD" "y"},        // cut off before a plain character
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8ToUtf16(c.utf8), c.text) << testing::PrintToString(c.utf8);
    }
}

TEST(TextConvert, EncodesUtf16AndRefusesUnpairedSurrogates) {
    EXPECT_EQ(Utf16ToUtf8(u"\u00E9"), "\xC3\xA9");
    EXPECT_EQ(Utf16ToUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");
    EXPECT_EQ(Utf16ToUtf8(u""), "");
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), std::nullopt);
}

}  // namespace
}  // namespace vel
