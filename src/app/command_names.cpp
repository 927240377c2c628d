#include "app/command_names.h"

#include <string>

#include "base/text_convert.h"
#include "text/exception_table_text.h"

namespace vel {

namespace {

std::u16string Decimal(std::size_t value) { return AsciiToUtf16(std::to_string(value)); }

std::u16string ConstantIndexText(std::uint16_t index) {
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    std::u16string text(4, u'0');
    for (int digit = 3; digit >= 0; --digit, index >>= 4) text[static_cast<std::size_t>(digit)] = kHex[index & 0xF];
    return text;
}

}  // namespace

// --- The Code editor, the restore run and the decrypters ---------------------------------------

std::u16string ChangeMaxValueName(bool stack, std::u16string_view owner) {
    return (stack ? u"Change max stack of " : u"Change max locals of ") + std::u16string(owner);
}

std::u16string ExceptionTableEditName(ExceptionTableEdit edit, std::size_t position, std::u16string_view owner) {
    const std::u16string handler = u"exception handler " + Decimal(position + 1) + u" of " + std::u16string(owner);
    switch (edit) {
        case ExceptionTableEdit::kEdit: return u"Edit " + handler;
        case ExceptionTableEdit::kAdd: return u"Add exception handler to " + std::u16string(owner);
        case ExceptionTableEdit::kDelete: return u"Delete " + handler;
        case ExceptionTableEdit::kMoveUp: return u"Move " + handler + u" up";
        case ExceptionTableEdit::kMoveDown: return u"Move " + handler + u" down";
    }
    return handler;
}

std::u16string PatchCodeName(std::u16string_view owner, std::uint16_t offset) {
    return u"Patch code of " + std::u16string(owner) + u" at " + ProgramCounterText(offset);
}

std::u16string DeleteCodeAttributeName(std::u16string_view attribute, std::u16string_view owner) {
    return u"Delete " + std::u16string(attribute) + u" from the code of " + std::u16string(owner);
}

std::u16string RestoreDebugInfoName() { return u"Restore debug info"; }

std::u16string DecryptStringsName(std::span<const std::uint16_t> indexes) {
    if (indexes.size() == 1) return u"Decrypt string " + ConstantIndexText(indexes.front());
    return u"Decrypt " + Decimal(indexes.size()) + u" strings";
}

}  // namespace vel
