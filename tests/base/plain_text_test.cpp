/*
 * Runs three text helpers over tables of input and expected result, one loop per table. Each check
 * adds its quoted input to a failure report, so a bad row can be told apart, and EXPECT lets the
 * remaining rows run.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/plain_text.h"

namespace vel {
namespace {

// Trimming stops at the first character that is no blank: "\r\n x" loses its carriage return but
// keeps the space behind the line feed.
TEST(TrimBlanks, Cases) {
    struct Case {
        std::string_view in, out;
    } cases[] = {
        {"", ""},           {"   ", ""},          {"a", "a"},          {" \ta b\t ", "a b"},
        {"value\r", "value"}, {"\r\n x", "\n x"}, {"x\n", "x\n"},     // a line feed is no blank
    };
    for (const Case& c : cases) EXPECT_EQ(TrimBlanks(c.in), c.out) << '"' << c.in << '"';
}

// A line feed closes a line and opens none, so "a\n\n" gives two lines, not three.
TEST(SplitLines, Cases) {
    using Lines = std::vector<std::string_view>;
    struct Case {
        std::string_view text;
        Lines lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\n\n", {"a", ""}},
        {"\n", {""}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb\n", {"a\rb"}},     // only a carriage return before the line feed ends a line
        {" a \n b", {" a ", " b"}},
        {"a\r", {"a"}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitLines(c.text), c.lines) << '"' << c.text << '"';
}

// Negative overflow stops at -9223372036854775807, one above the smallest long long.
TEST(LeadingInteger, Cases) {
    struct Case {
        std::string_view text;
        std::optional<long long> value;
    } cases[] = {
        {"480", 480},
        {"480 (stable)", 480},
        {"12abc", 12},
        {"-17", -17},
        {"+5", 5},
        {"007", 7},
        {"9223372036854775807", 9223372036854775807LL},
        {"9223372036854775808", 9223372036854775807LL},      // stays at the largest value
        {"99999999999999999999999", 9223372036854775807LL},
        {"-99999999999999999999999", -9223372036854775807LL},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"+-1", std::nullopt},
        {" 1", std::nullopt},    // blanks are the caller's to trim
        {"x1", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(LeadingInteger(c.text), c.value) << '"' << c.text << '"';
}

}  // namespace
}  // namespace vel
