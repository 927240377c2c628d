#pragma once
// The Java words of an access-flags value, and the check boxes that edit one.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

// What the edited flags belong to: it decides which boxes can be clicked and which words they show.
enum class FlagsOwner { kClass = 0, kMethod = 1, kField = 2, kInnerClass = 3 };

struct FlagBox {
    std::uint16_t bit;
    std::u16string_view text;  // the word of the bit for the owner's kind
    bool enabled;              // a box the owner's kind defines; the others only show their bit
};

// One box per word above, in the same order; bit 0x8000 has none.
std::array<FlagBox, 15> AccessFlagBoxes(FlagsOwner owner);

// The raw flags field: up to four hexadecimal digits, read as they stand; an empty field is 0.
// None for anything else.
std::optional<std::uint16_t> ParseRawFlags(std::u16string_view text);

}  // namespace vel
