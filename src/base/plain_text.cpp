/*
 * Returns views into the caller's text without copying, so that text must outlive the results, and
 * reads leading numbers by clamping them instead of overflowing.
 */
#include "base/plain_text.h"

#include <limits>

namespace vel {

namespace {

constexpr std::string_view kBlanks = " \t\r";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string_view TrimBlanks(std::string_view text) {
    auto first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        // Without a newline, end + 1 would wrap to 0 and the loop would never finish, so the whole
        // rest is removed.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return lines;
}

std::optional<long long> LeadingInteger(std::string_view text) {
    bool negative = text.starts_with('-');
    if (negative || text.starts_with('+')) text.remove_prefix(1);
    if (text.empty() || !IsDigit(text.front())) return std::nullopt;
    constexpr long long kLargest = std::numeric_limits<long long>::max();
    long long value = 0;
    for (char c : text) {
        if (!IsDigit(c)) break;
        int digit = c - '0';
        // The test comes before the multiplication, so nothing overflows, and a value at the
        // maximum stays there. The lowest result is therefore -kLargest.
        value = value > (kLargest - digit) / 10 ? kLargest : value * 10 + digit;
    }
    return negative ? -value : value;
}

}  // namespace vel
