#pragma once
// Reading 8-bit text files of our own formats (settings, desktop entries, the update reply, the
// opcode help source): blanks, lines and leading numbers.

#include <optional>
#include <string_view>
#include <vector>

namespace vel {

// The text without the spaces, tabs and carriage returns at either end.
std::string_view TrimBlanks(std::string_view text);

// The lines of the text: cut at each "\n", without a "\r" that ends a line. Text after the last
// "\n" is a line when it is not empty, so "a\n" is one line and "a\n\n" two.
std::vector<std::string_view> SplitLines(std::string_view text);

// The decimal number at the start of the text: an optional sign and at least one digit, read up to
// the first other character; beyond the range of long long it stays at the largest value of its
// sign. None when no digit follows the sign.
std::optional<long long> LeadingInteger(std::string_view text);

}  // namespace vel
