#pragma once
// Conversions between UTF-8 (the 8-bit text of this platform) and UTF-16 (the wide text shown to
// the user).

#include <optional>
#include <string>
#include <string_view>

namespace vel {

// Standard UTF-8 decoding; every invalid sequence becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);

// Standard UTF-8 encoding; none when the text holds an unpaired surrogate.
std::optional<std::string> Utf16ToUtf8(std::u16string_view text);

// Narrow text known to be ASCII (log formats, fixed names) as wide text.
std::u16string AsciiToUtf16(std::string_view ascii);

}  // namespace vel
