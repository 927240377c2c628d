#pragma once
// One unsigned decimal number typed into the value editor (max stack, max locals, the class
// versions), checked against the field it goes into.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vel {

// The largest value of the u2 fields that the value editor fills.
inline constexpr std::uint32_t kMaxU2Value = 65535;

// The number in `text` (blanks around it allowed), at most `max`; none for anything else, so that a
// value too large for its field is refused rather than cut to its low bits.
std::optional<std::uint32_t> ParseDecimalValue(std::u16string_view text, std::uint32_t max);

// The message that refuses a text ParseDecimalValue gave none for.
std::u16string DecimalValueRangeMessage(std::uint32_t max);

}  // namespace vel
