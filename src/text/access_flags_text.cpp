/*
 * Turns access flag bits into words and checkbox descriptions, and reads raw flags typed as hex.
 * One table drives both outputs, so the words in a text and the labels of the boxes agree and come
 * in the same order, lowest bit first.
 */
#include "text/access_flags_text.h"

#include "base/number_parse.h"

namespace vel {

namespace {

// The kinds of owner whose flags editor lets a bit's box be clicked.
enum OwnerMask : std::uint8_t {
    // Each mask bit is 1 shifted by the FlagsOwner value. AccessFlagBoxes computes the same shift,
    // and the masks are kept in 8 bits, so owner values must stay below 8.
    kClassBox = 1 << static_cast<int>(FlagsOwner::kClass),
    kMethodBox = 1 << static_cast<int>(FlagsOwner::kMethod),
    kFieldBox = 1 << static_cast<int>(FlagsOwner::kField),
    kInnerClassBox = 1 << static_cast<int>(FlagsOwner::kInnerClass),
    kEveryBox = kClassBox | kMethodBox | kFieldBox | kInnerClassBox,
};

// Two words per bit, because some bits mean one thing on a method and another elsewhere: 0x0040 is
// "bridge" or "volatile".
struct FlagWord {
    std::uint16_t bit;
    std::u16string_view method_word;
    std::u16string_view other_word;
    std::uint8_t box_owners;
};

constexpr std::array<FlagWord, 15> kFlagWords = {{
    {0x0001, u"public", u"public", kEveryBox},
    {0x0002, u"private", u"private", kMethodBox | kFieldBox | kInnerClassBox},
    {0x0004, u"protected", u"protected", kMethodBox | kFieldBox | kInnerClassBox},
    {0x0008, u"static", u"static", kMethodBox | kFieldBox | kInnerClassBox},
    {0x0010, u"final", u"final", kEveryBox},
    {0x0020, u"synchronized", u"super", kClassBox | kMethodBox},
    {0x0040, u"bridge", u"volatile", kMethodBox | kFieldBox},
    {0x0080, u"varargs", u"transient", kMethodBox | kFieldBox},
    {0x0100, u"native", u"native", kMethodBox},
    {0x0200, u"interface", u"interface", kClassBox | kInnerClassBox},
    {0x0400, u"abstract", u"abstract", kClassBox | kMethodBox | kInnerClassBox},
    {0x0800, u"strict", u"strict", kMethodBox},
    {0x1000, u"synthetic", u"synthetic", kEveryBox},
    {0x2000, u"annotation", u"annotation", kClassBox | kInnerClassBox},
    {0x4000, u"enum", u"enum", kClassBox | kFieldBox | kInnerClassBox},
}};

}  // namespace

// 0x0021 gives "public synchronized" for a method and "public super" otherwise. Bits without a
// table row, such as 0x8000, are left out, and no space is put between text already in `out` and
// the first word.
void AppendAccessFlagsText(std::u16string& out, std::uint16_t flags, FlagsForm form) {
    bool first = true;
    for (const FlagWord& word : kFlagWords) {
        if (!(flags & word.bit)) continue;
        if (!first) out += u' ';
        out += form == FlagsForm::kMethod ? word.method_word : word.other_word;
        first = false;
    }
}

// Every owner gets all 15 boxes; the last member says whether the box can be clicked. For a field,
// 0x0040 is a clickable "volatile", while 0x0020 still reads "super" but is not clickable.
std::array<FlagBox, 15> AccessFlagBoxes(FlagsOwner owner) {
    const auto owner_bit = static_cast<std::uint8_t>(1 << static_cast<int>(owner));
    std::array<FlagBox, 15> boxes{};
    for (std::size_t i = 0; i < kFlagWords.size(); ++i) {
        const FlagWord& word = kFlagWords[i];
        boxes[i] = {word.bit, owner == FlagsOwner::kMethod ? word.method_word : word.other_word,
                    (word.box_owners & owner_bit) != 0};
    }
    return boxes;
}

// Empty text means no flags, not an error. "21" gives 0x0021, while "00021" is refused for its
// length although the value would fit. The limit of 0xFFFF makes the narrowing cast lossless.
std::optional<std::uint16_t> ParseRawFlags(std::u16string_view text) {
    if (text.empty()) return 0;
    if (text.size() > 4) return std::nullopt;
    std::optional<std::uint64_t> value = ParseHexDigits(text, 0xFFFF);
    if (!value) return std::nullopt;
    return static_cast<std::uint16_t>(*value);
}

}  // namespace vel
