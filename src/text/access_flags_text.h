#pragma once
// The Java words of an access-flags value.

#include <cstdint>
#include <string>

namespace vel {

// Methods read bits 0x0020, 0x0040 and 0x0080 as "synchronized", "bridge" and "varargs"; classes,
// fields and inner classes read them as "super", "volatile" and "transient". Bits a kind of item
// does not define are shown by the same words all the same.
enum class FlagsForm { kOther, kMethod };

// Appends the words of the set bits in their fixed order, separated by single blanks; nothing for
// flags 0. Bit 0x8000 has no word.
void AppendAccessFlagsText(std::u16string& out, std::uint16_t flags, FlagsForm form);

inline std::u16string AccessFlagsText(std::uint16_t flags, FlagsForm form) {
    std::u16string text;
    AppendAccessFlagsText(text, flags, form);
    return text;
}

}  // namespace vel
