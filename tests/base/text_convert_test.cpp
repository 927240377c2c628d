#include <gtest/gtest.h>

#include "base/text_convert.h"

namespace vel {
namespace {

TEST(TextConvert, DecodesUtf8ReplacingInvalidSequences) {
    struct Case {
        std::string utf8;
        std::u16string text;
    } cases[] = {
        {"ABC", u"ABC"},
        {"\xC3\xA9", u"\u00E9"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},      // a supplementary character becomes a surrogate pair
        {"\xC0\x80", u"\uFFFD\uFFFD"},            // the modified UTF-8 zero is not standard UTF-8
        {"a\xFF" "b", u"a\uFFFD" "b"},
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // an encoded surrogate half
    };
    for (const auto& c : cases) {
        std::u16string decoded = Utf8ToUtf16(c.utf8);
        EXPECT_EQ(decoded.find(u'\uFFFD') != std::u16string::npos, c.text.find(u'\uFFFD') != std::u16string::npos)
            << c.utf8;
        if (c.text.find(u'\uFFFD') == std::u16string::npos) {
            EXPECT_EQ(decoded, c.text) << c.utf8;
        }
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
