#include "text/attribute_editor_text.h"

#include <algorithm>

#include "text/access_flags_text.h"
#include "text/class_overview.h"
#include "text/constant_text.h"
#include "text/number_format.h"

namespace vel {

namespace {

constexpr char16_t kNullText[] = u"NULL";

bool IsConstantValueTag(std::uint8_t tag) {
    return tag == kTagInteger || tag == kTagFloat || tag == kTagLong || tag == kTagDouble || tag == kTagString;
}

// A chooser row of the entry at `index`: its row text, or its index and the error text when its
// text cannot be made (the row must be there all the same, to keep its index).
std::u16string ChooserRowText(const ConstantPool& pool, std::uint16_t index, bool hex_index) {
    const ConstantRowFormat format{.with_kind = true, .hex_index = hex_index};
    std::u16string text;
    if (ConstantRowText(pool, text, index, ConstantAt(pool, index), format)) return text;
    if (hex_index) AppendHex(text, index, 4);
    else AppendPaddedDecimal(text, index, 4);
    text += u": ";
    text += kTextError;
    return text;
}

}  // namespace

std::u16string IndexText(const ConstantPool& pool, std::uint16_t index) {
    if (index == 0) return kNullText;
    return ConstantEntryText(pool, index, false).value_or(kTextError);
}

std::u16string ExceptionRowText(const ConstantPool& pool, std::uint16_t index) {
    if (index == 0) return kTextError;
    return ConstantEntryText(pool, index, true).value_or(kTextError);
}

std::u16string NameRowText(const ConstantPool& pool, std::uint16_t name_index) {
    if (name_index == 0) return kNullText;
    return ConstantEntryText(pool, name_index, false).value_or(kNullText);
}

std::u16string InnerClassFlagsText(std::uint16_t flags) { return AccessFlagsText(flags, FlagsForm::kOther); }

ChooserRows ConstantValueChooserRows(const ConstantPool& pool, std::uint16_t current, bool hex_index) {
    ChooserRows result;
    result.rows.push_back({0, kNullText});
    for (std::size_t index = 1; index < pool.size(); ++index) {
        const cp_info* entry = pool[index].get();
        if (!entry || !IsConstantValueTag(entry->tag())) continue;
        result.rows.push_back({static_cast<std::uint16_t>(index), ChooserRowText(pool, static_cast<std::uint16_t>(index), hex_index)});
    }
    auto at = std::lower_bound(result.rows.begin() + 1, result.rows.end(), current,
                               [](const ChooserRow& row, std::uint16_t index) { return row.index < index; });
    if (current != 0 && (at == result.rows.end() || at->index != current)) {
        at = result.rows.insert(at, {current, ChooserRowText(pool, current, hex_index)});
    }
    result.selected = current == 0 ? 0 : static_cast<std::size_t>(at - result.rows.begin());
    return result;
}

}  // namespace vel
