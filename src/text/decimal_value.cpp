/*
 * Strips blanks from both ends of the typed text and leaves the digits and the limit to
 * ParseUnsignedDecimal; the refusal message states that same limit.
 */
#include "text/decimal_value.h"

#include "base/number_parse.h"
#include "text/number_format.h"

namespace vel {

std::optional<std::uint32_t> ParseDecimalValue(std::u16string_view text, std::uint32_t max) {
    const std::size_t first = text.find_first_not_of(u' ');
    if (first == std::u16string_view::npos) return std::nullopt;
    // A non-blank character exists by now: "  42 " has its first at 2, its last at 3, so 2
    // characters stay.
    text = text.substr(first, text.find_last_not_of(u' ') - first + 1);
    std::optional<std::uint64_t> value = ParseUnsignedDecimal(text, max);
    if (!value) return std::nullopt;
    return static_cast<std::uint32_t>(*value);
}

std::u16string DecimalValueRangeMessage(std::uint32_t max) {
    std::u16string text = u"Enter a whole number from 0 to ";
    AppendDecimal(text, max);
    text += u".";
    return text;
}

}  // namespace vel
