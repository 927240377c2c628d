#include "text/access_flags_text.h"

#include <array>
#include <string_view>

namespace vel {

namespace {

struct FlagWord {
    std::uint16_t bit;
    std::u16string_view method_word;
    std::u16string_view other_word;
};

constexpr std::array<FlagWord, 15> kFlagWords = {{
    {0x0001, u"public", u"public"},
    {0x0002, u"private", u"private"},
    {0x0004, u"protected", u"protected"},
    {0x0008, u"static", u"static"},
    {0x0010, u"final", u"final"},
    {0x0020, u"synchronized", u"super"},
    {0x0040, u"bridge", u"volatile"},
    {0x0080, u"varargs", u"transient"},
    {0x0100, u"native", u"native"},
    {0x0200, u"interface", u"interface"},
    {0x0400, u"abstract", u"abstract"},
    {0x0800, u"strict", u"strict"},
    {0x1000, u"synthetic", u"synthetic"},
    {0x2000, u"annotation", u"annotation"},
    {0x4000, u"enum", u"enum"},
}};

}  // namespace

void AppendAccessFlagsText(std::u16string& out, std::uint16_t flags, FlagsForm form) {
    bool first = true;
    for (const FlagWord& word : kFlagWords) {
        if (!(flags & word.bit)) continue;
        if (!first) out += u' ';
        out += form == FlagsForm::kMethod ? word.method_word : word.other_word;
        first = false;
    }
}

}  // namespace vel
