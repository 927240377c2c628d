/*
 * Checks that the number parsers take the whole text or give nullopt: stray spaces, trailing
 * characters, overflow and underflow to zero are all refused. Tables of inputs go through the
 * narrow and the UTF-16 overloads, hexadecimal through UTF-16 alone. The last test repeats a few
 * inputs while the C and C++ locales use a decimal comma; both are process-wide, so it installs
 * them first and puts them back at the end.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <locale>

#include "base/number_parse.h"
#include "java_build.h"

namespace vel {
namespace {

constexpr std::uint64_t kU32Max = std::numeric_limits<std::uint32_t>::max();

TEST(NumberParse, UnsignedDecimalUpToAMaximum) {
    const struct {
        const char* text;
        // Inclusive: with 0xFFFF, "65535" is accepted and "65536" is not.
        std::uint64_t max;
        std::optional<std::uint64_t> value;
    } cases[] = {
        {"0", 0xFFFF, 0},
        {"65535", 0xFFFF, 65535},
        {"65536", 0xFFFF, std::nullopt},
        {"65537", 0xFFFF, std::nullopt},  // never wrapped to 1
        {"4294967295", kU32Max, kU32Max},
        {"4294967297", kU32Max, std::nullopt},
        {"18446744073709551615", UINT64_MAX, UINT64_MAX},
        {"18446744073709551616", UINT64_MAX, std::nullopt},
        {"007", 10, 7},
        {"12abc", 1000, std::nullopt},
        {"", 10, std::nullopt},
        {" 1", 10, std::nullopt},
        {"1 ", 10, std::nullopt},
        {"-0", 10, std::nullopt},
        {"+1", 10, std::nullopt},
        {"0x10", 100, std::nullopt},
        {"1.0", 10, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseUnsignedDecimal(std::string_view(c.text), c.max), c.value) << '"' << c.text << '"';
        // Widening char by char is enough because the table's texts are plain ASCII.
        std::u16string wide(c.text, c.text + std::char_traits<char>::length(c.text));
        EXPECT_EQ(ParseUnsignedDecimal(wide, c.max), c.value) << '"' << c.text << '"';
    }
    // Unicode classes both characters below as decimal digits, so a Unicode-aware digit test would
    // read them as 11 and 1.
    EXPECT_EQ(ParseUnsignedDecimal(u"1\u0661", 100), std::nullopt);  // an Arabic-Indic digit
    EXPECT_EQ(ParseUnsignedDecimal(u"\uFF11", 100), std::nullopt);   // a full-width digit
}

TEST(NumberParse, SignedDecimal) {
    const struct {
        const char* text;
        // The two widths have separate expectations because 2147483648, one above INT32_MAX, must
        // fail as 32 bits and still parse as 64.
        std::optional<std::int32_t> int32;
        std::optional<std::int64_t> int64;
    } cases[] = {
        {"0", 0, 0},
        {"-0", 0, 0},
        {"+17", 17, 17},
        {"-2147483648", INT32_MIN, INT32_MIN},
        {"2147483647", INT32_MAX, INT32_MAX},
        {"2147483648", std::nullopt, 2147483648LL},
        {"-2147483649", std::nullopt, -2147483649LL},
        {"4294967297", std::nullopt, 4294967297LL},
        {"9223372036854775807", std::nullopt, INT64_MAX},
        {"-9223372036854775808", std::nullopt, INT64_MIN},
        {"9223372036854775808", std::nullopt, std::nullopt},
        {"12abc", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"-", std::nullopt, std::nullopt},
        {"+", std::nullopt, std::nullopt},
        {"+-1", std::nullopt, std::nullopt},
        {"--1", std::nullopt, std::nullopt},
        {" 5", std::nullopt, std::nullopt},
        {"5\n", std::nullopt, std::nullopt},
        {"1e3", std::nullopt, std::nullopt},
        {"1,000", std::nullopt, std::nullopt},
    };
    // Unlike the unsigned parser, these take one leading sign, so "+17" is 17 and "-0" is 0; a
    // sign with no digit after it is refused.
    for (const auto& c : cases) {
        std::u16string wide(c.text, c.text + std::char_traits<char>::length(c.text));
        EXPECT_EQ(ParseInt32(wide), c.int32) << '"' << c.text << '"';
        EXPECT_EQ(ParseInt64(wide), c.int64) << '"' << c.text << '"';
        EXPECT_EQ(ParseInt32(std::string_view(c.text)), c.int32) << '"' << c.text << '"';
        EXPECT_EQ(ParseInt64(std::string_view(c.text)), c.int64) << '"' << c.text << '"';
    }
}

TEST(NumberParse, Hexadecimal) {
    const struct {
        const char16_t* text;
        // Limits the value, not the number of digits: twenty digits that are mostly leading zeros
        // still give 1 under a maximum of 0xFF.
        std::uint64_t max;
        std::optional<std::uint64_t> value;
    } cases[] = {
        {u"ffff", 0xFFFF, 0xFFFF},
        {u"0xFFFF", 0xFFFF, 0xFFFF},
        {u"0XaB", 0xFFFF, 0xAB},
        {u"0x12345", 0xFFFF, std::nullopt},  // never cut to its low 16 bits
        {u"12345", 0xFFFF, std::nullopt},
        {u"0x", 0xFFFF, std::nullopt},
        {u"x1", 0xFFFF, std::nullopt},
        {u"0x0x1", 0xFFFF, std::nullopt},
        {u"-1", 0xFFFF, std::nullopt},
        {u"0x-1", 0xFFFF, std::nullopt},
        {u"+1", 0xFFFF, std::nullopt},
        {u"1g", 0xFFFF, std::nullopt},
        {u"", 0xFFFF, std::nullopt},
        {u" 1", 0xFFFF, std::nullopt},
        {u"1 ", 0xFFFF, std::nullopt},
        {u"0", 0xFFFF, 0},
        {u"00000000000000000001", 0xFF, 1},
    };
    for (const auto& c : cases) {
        // The 0x prefix is optional and may be written 0X, but it counts once and needs a digit
        // after it, so "0x" and "0x0x1" both fail.
        EXPECT_EQ(ParseHex(std::u16string_view(c.text), c.max), c.value);
    }
    EXPECT_EQ(ParseHexDigits(u"1f", 0xFF), 0x1Fu);
    EXPECT_EQ(ParseHexDigits(u"0x1f", 0xFF), std::nullopt);  // digits only
    EXPECT_EQ(ParseHexDigits(u"100", 0xFF), std::nullopt);
    // Eight digits fill 32 bits exactly and come back unsigned, not as -1; the ninth digit in the
    // next line makes 2^32, one too many.
    EXPECT_EQ(ParseHex32(u"FFFFFFFF"), 0xFFFFFFFFu);
    EXPECT_EQ(ParseHex32(u"0x100000000"), std::nullopt);
    EXPECT_EQ(ParseHex32(u"7fffffff"), 0x7FFFFFFFu);
    EXPECT_EQ(ParseHex64(u"0xFFFFFFFFFFFFFFFF"), UINT64_MAX);
    // A 1 and sixteen zeros is 2^64, one above UINT64_MAX.
    EXPECT_EQ(ParseHex64(u"10000000000000000"), std::nullopt);
    EXPECT_EQ(ParseHex64(u"7FF8000000000001"), 0x7FF8000000000001u);
}

TEST(NumberParse, FloatingPoint) {
    const struct {
        // Kept apart from as_float because the range depends on the type: 1e308 fits a double but
        // is far above the largest float, about 3.4e38.
        const char* text;
        std::optional<double> as_double;
        std::optional<float> as_float;
    } cases[] = {
        {"1.5", 1.5, 1.5f},
        {"-2.25e3", -2250.0, -2250.0f},
        {"+0.5", 0.5, 0.5f},
        {".5", 0.5, 0.5f},
        {"1e308", 1e308, std::nullopt},            // beyond float
        {"1e309", std::nullopt, std::nullopt},     // beyond double
        {"3.4028235e38", 3.4028235e38, 3.4028235e38f},
        {"1e-400", std::nullopt, std::nullopt},    // would read as zero
        {"1,5", std::nullopt, std::nullopt},       // a comma is never the decimal point
        {"1.5f", std::nullopt, std::nullopt},
        {"12abc", std::nullopt, std::nullopt},
        {"0x1p3", std::nullopt, std::nullopt},
        {"1e", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {" 1.5", std::nullopt, std::nullopt},
        {"1.5 ", std::nullopt, std::nullopt},
        {"+-1", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        // The comparisons are exact, without a tolerance, so the parser has to round to the same
        // value the compiler gives the literal.
        EXPECT_EQ(ParseDouble(std::string_view(c.text)), c.as_double) << '"' << c.text << '"';
        EXPECT_EQ(ParseFloat(std::string_view(c.text)), c.as_float) << '"' << c.text << '"';
        std::u16string wide(c.text, c.text + std::char_traits<char>::length(c.text));
        EXPECT_EQ(ParseDouble(wide), c.as_double) << '"' << c.text << '"';
        EXPECT_EQ(ParseFloat(wide), c.as_float) << '"' << c.text << '"';
    }
}

TEST(NumberParse, SignedZeroInfinityAndNaN) {
    auto negative_zero = ParseDouble(u"-0");
    ASSERT_TRUE(negative_zero);
    // Compares bits because -0.0 == 0.0 holds, so EXPECT_EQ on the values would miss a lost sign.
    // Only the top bit is set in negative zero.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(*negative_zero), 0x8000000000000000u);
    auto negative_zero_float = ParseFloat(u"-0");
    ASSERT_TRUE(negative_zero_float);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(*negative_zero_float), 0x80000000u);
    EXPECT_EQ(ParseDouble(u"inf"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(ParseDouble(u"-Infinity"), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(ParseFloat(u"+INF"), std::numeric_limits<float>::infinity());
    // NaN is unequal even to itself, so these cases need isnan and cannot sit in the table above.
    for (const char16_t* nan : {u"nan", u"NaN", u"-nan"}) {
        auto value = ParseDouble(std::u16string_view(nan));
        ASSERT_TRUE(value);
        EXPECT_TRUE(std::isnan(*value));
        auto single = ParseFloat(std::u16string_view(nan));
        ASSERT_TRUE(single);
        EXPECT_TRUE(std::isnan(*single));
    }
    // Both texts begin with a valid word, "inf" and "nan"; a parser that stopped at the longest
    // match would accept them.
    EXPECT_EQ(ParseDouble(u"infinit"), std::nullopt);
    EXPECT_EQ(ParseDouble(u"nanx"), std::nullopt);
}

// Builds the German locale from the system's locale sources into `dir` (no root rights needed).
bool BuildGermanLocale(const std::filesystem::path& dir) {
    // execlp replaces the process that calls it, so localedef runs in a child. fork returns 0
    // there and the child's id here.
    pid_t pid = fork();
    if (pid == 0) {
        std::string out = (dir / "de_DE.UTF-8").string();
        // The slash in the output path makes localedef write a directory there instead of adding
        // to the system's locale archive.
        execlp("localedef", "localedef", "-i", "de_DE", "-f", "UTF-8", out.c_str(), static_cast<char*>(nullptr));
        // Reached only if localedef could not be started. _exit skips the exit handlers and stream
        // flushing copied from the parent, and 127 makes the check below fail.
        _exit(127);
    }
    int status = 0;
    // A failed fork gives -1, and waitpid(-1) would wait for any child, hence the test of pid
    // first. Exit status 1 passes because localedef uses it when it gave warnings but still wrote
    // its output.
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) <= 1;
}

// A numpunct whose decimal point is a comma, as a German C++ locale has.
struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The char with value 3, not the digit '3': groups of three digits.
    std::string do_grouping() const override { return "\3"; }
};

// A window toolkit sets the C library's numeric locale to the user's: "1.5" must still read as
// 1.5, not as 1 (as scanf would read it under de_DE) nor be refused.
TEST(NumberParse, TheUsersNumericLocaleChangesNothing) {
    test::TempDir temp;
    const std::filesystem::path& dir = temp.path();
    ASSERT_TRUE(BuildGermanLocale(dir)) << "localedef could not build de_DE";
    // Has to come before setlocale, which searches this folder for the locale just built.
    setenv("LOCPATH", dir.c_str(), 1);
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr);
    // The new locale owns the facet and deletes it with the last locale that uses it, so nothing
    // here frees it.
    std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    // The locale really is in force: the C library now reads a comma as the decimal point.
    EXPECT_STREQ(std::localeconv()->decimal_point, ",");
    // Under the "C" locale strtod would stop at the comma and return 1.
    EXPECT_EQ(std::strtod("1,5", nullptr), 1.5);

    EXPECT_EQ(ParseDouble(u"1.5"), 1.5);
    EXPECT_EQ(ParseFloat(u"1.5"), 1.5f);
    EXPECT_EQ(ParseDouble(u"1,5"), std::nullopt);
    EXPECT_EQ(ParseDouble(u"-2.5e-3"), -2.5e-3);
    // The point is now the thousands separator, so a locale-aware reader could take this as 1000.
    EXPECT_EQ(ParseInt32(u"1.000"), std::nullopt);
    EXPECT_EQ(ParseInt64(u"-1234567"), -1234567);

    // Later tests in the same process would otherwise run with the decimal comma.
    std::locale::global(previous);
    std::setlocale(LC_NUMERIC, "C");
    unsetenv("LOCPATH");
}

}  // namespace
}  // namespace vel
