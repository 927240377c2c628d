// The number formats against the C library's own printf conversions.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>

#include "text/number_format.h"

namespace vel {
namespace {

std::u16string Ascii(const char* text) { return std::u16string(text, text + std::char_traits<char>::length(text)); }

TEST(NumberFormat, General25MatchesPrintf) {
    const double values[] = {0.0,
                             -0.0,
                             1.0,
                             -1.5,
                             0.1,
                             1.0 / 3.0,
                             static_cast<double>(1.1f),
                             static_cast<double>(FLT_MAX),
                             static_cast<double>(FLT_MIN),
                             static_cast<double>(std::numeric_limits<float>::denorm_min()),
                             1e300,
                             1.5e300,
                             DBL_MAX,
                             DBL_MIN,
                             std::numeric_limits<double>::denorm_min(),
                             123456789012345678.0,
                             1e25,
                             1e24,
                             9.999999999999999e22,
                             0.0001,
                             0.00001,
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
    for (double value : values) {
        char expected[64];
        std::snprintf(expected, sizeof expected, "%.25g", value);
        std::u16string text;
        AppendGeneral25(text, value);
        EXPECT_EQ(text, Ascii(expected)) << expected;
    }
    std::u16string nan;
    AppendGeneral25(nan, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(nan, u"nan");
}

TEST(NumberFormat, DecimalAndHex) {
    struct Case {
        std::int64_t value;
        const char16_t* text;
    };
    for (const Case& c : {Case{0, u"0"}, Case{-1, u"-1"}, Case{2147483647, u"2147483647"},
                          Case{std::numeric_limits<std::int64_t>::min(), u"-9223372036854775808"}}) {
        std::u16string text;
        AppendDecimal(text, c.value);
        EXPECT_EQ(text, c.text);
    }
    std::u16string text;
    AppendHex(text, 0xABCDEF, 8);
    text += u' ';
    AppendHex(text, 0, 2);
    text += u' ';
    AppendHex(text, 0x12345, 4);  // wider than the width: all digits
    text += u' ';
    AppendHex(text, ~std::uint64_t{0}, 16);
    EXPECT_EQ(text, u"00ABCDEF 00 12345 FFFFFFFFFFFFFFFF");
    text.clear();
    AppendPaddedDecimal(text, 10, 4);
    text += u' ';
    AppendPaddedDecimal(text, 65535, 4);
    EXPECT_EQ(text, u"0010 65535");
}

// The one-pass widening tells ASCII from other bytes wherever the first non-ASCII byte stands,
// also past the part the vectorised loop handles.
TEST(NumberFormat, AppendWidenedTellsAsciiApart) {
    std::u16string text = u"x";
    EXPECT_TRUE(AppendWidened(text, "java/lang/Object; (I)V \x7F"));
    EXPECT_EQ(text, u"xjava/lang/Object; (I)V \x7F");
    for (std::size_t at : {0u, 1u, 7u, 16u, 33u}) {
        std::string bytes(40, 'a');
        bytes[at] = '\xC3';
        text.clear();
        EXPECT_FALSE(AppendWidened(text, bytes)) << at;
        EXPECT_EQ(text.size(), bytes.size());
    }
}

}  // namespace
}  // namespace vel
