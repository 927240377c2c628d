// The number formats: floats and doubles against javap, the others against fixed texts.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <sstream>
#include <bit>

#include "base/number_parse.h"
#include "javap_corpus.h"
#include "text/constant_text.h"
#include "text/constant_value_edit.h"
#include "text/number_format.h"

namespace vel {
namespace {

// Floats and doubles of a javac-built class as javap shows them (Java's Float.toString and
// Double.toString, then "f" or "d"). Java before 19 sometimes writes more digits than the value
// needs (2.0E23 as "1.9999999999999998E23"); there the shorter text must read back as the same
// value.
const char kRealsSource[] = R"(public class Reals {
    static final float F1 = 3.14f, F2 = Float.NaN, F3 = Float.POSITIVE_INFINITY, F4 = Float.NEGATIVE_INFINITY,
        F5 = -0.0f, F6 = 0.0f, F7 = 1e10f, F8 = 1e-5f, F9 = Float.MIN_VALUE, F10 = Float.MAX_VALUE,
        F11 = Float.MIN_NORMAL, F12 = 0.001f, F13 = 1e7f, F14 = 9999999f, F15 = 0.1f, F16 = 123456.7f,
        F17 = 1.1f, F18 = 16777216f, F19 = 100f, F20 = -2.5e-3f, F21 = 0.00099999f, F22 = 1.0E-3f;
    static final double D1 = Math.PI, D2 = Double.NaN, D3 = Double.POSITIVE_INFINITY,
        D4 = Double.NEGATIVE_INFINITY, D5 = -0.0, D6 = 0.0, D7 = 1e10, D8 = 1e-5, D9 = Double.MIN_VALUE,
        D10 = Double.MAX_VALUE, D11 = Double.MIN_NORMAL, D12 = 0.002, D13 = 2e23, D14 = 1e7, D15 = 9999999.0,
        D16 = 0.001, D17 = 1e22, D18 = 100.0, D19 = 1.0 / 3, D20 = 1e-300, D21 = 123456789012345680.0,
        D22 = 0.30000000000000004, D23 = -1.5e300, D24 = 9999999.999999998, D25 = 0.0009999999999999998, D26 = Math.E;
})";

TEST(NumberFormat, FloatsAndDoublesAsJavapShowsThem) {
    VEL_REQUIRE_JDK();
    test::JavaBuild build = test::CompileJavaShared({{"Reals.java", kRealsSource}}, {"--release", "8"});
    ASSERT_TRUE(build.ok) << build.error;
    const std::string path = (build.classes_dir / "Reals.class").string();
    std::unique_ptr<CClassFile> klass = test::LoadClass(path);
    ASSERT_TRUE(klass);
    const test::CommandResult javap = test::RunJdkToolCached("javap", {"-v", path});
    ASSERT_EQ(javap.exit_code, 0) << javap.output;
    std::istringstream lines(javap.output);
    std::string line;
    int floats = 0, doubles = 0;
    while (std::getline(lines, line)) {
        // "   #54 = Float              3.14f"
        std::istringstream words(line);
        std::string index, equals, kind, shown;
        if (!(words >> index >> equals >> kind >> shown) || index[0] != '#' || (kind != "Float" && kind != "Double")) continue;
        const bool is_float = kind == "Float";
        (is_float ? floats : doubles)++;
        ASSERT_EQ(shown.back(), is_float ? 'f' : 'd') << line;
        shown.pop_back();
        const std::size_t pool_index = std::stoul(index.substr(1));
        std::optional<std::u16string> ours = ConstantEntryText(klass->Pool(), pool_index, false);
        ASSERT_TRUE(ours) << line;
        const std::string text = test::Narrow(*ours);
        if (text == shown) continue;
        // Only where this JDK's text is longer than needed; ours must then give the same bits.
        EXPECT_LT(text.size(), shown.size()) << line << " / ours: " << text;
        const cp_info& entry = *klass->Pool()[pool_index];
        if (is_float) {
            EXPECT_EQ(ParseFloat(text).value_or(0.5f), std::bit_cast<float>(static_cast<std::uint32_t>(ValueBits(entry))));
        } else {
            EXPECT_EQ(ParseDouble(text).value_or(0.5), std::bit_cast<double>(ValueBits(entry))) << text;
        }
    }
    // Every entry was compared.
    int pool_floats = 0, pool_doubles = 0;
    for (const auto& entry : klass->Pool()) {
        if (entry && entry->tag() == kTagFloat) ++pool_floats;
        if (entry && entry->tag() == kTagDouble) ++pool_doubles;
    }
    EXPECT_EQ(floats, pool_floats);
    EXPECT_EQ(doubles, pool_doubles);
    EXPECT_GE(floats + doubles, 40);
}

// Every text reads back as the value it was made from, on values spread over the whole range.
TEST(NumberFormat, JavaRealsReadBackAsTheSameValue) {
    std::mt19937_64 random(24);
    for (int i = 0; i < 200000; ++i) {
        const std::uint64_t bits = random();
        const double value = std::bit_cast<double>(bits);
        const float narrow = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
        std::u16string text, narrow_text;
        AppendJavaDouble(text, value);
        AppendJavaFloat(narrow_text, narrow);
        if (!std::isnan(value)) {
            ASSERT_EQ(std::bit_cast<std::uint64_t>(*ParseDouble(text)), bits) << test::Narrow(text);
        }
        if (!std::isnan(narrow)) {
            ASSERT_EQ(std::bit_cast<std::uint32_t>(*ParseFloat(narrow_text)), static_cast<std::uint32_t>(bits))
                << test::Narrow(narrow_text);
        }
    }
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
