#include "text/local_variable_edit.h"

#include <optional>

#include "base/number_parse.h"
#include "text/attribute_editor_text.h"
#include "text/number_format.h"

namespace vel {

namespace {

constexpr std::uint64_t kMaxU16 = 0xFFFF;

std::u16string HexPc(std::uint16_t value) {
    std::u16string text = u"0x";
    AppendHex(text, value, 4);
    return text;
}

std::u16string_view Trimmed(std::u16string_view text) {
    while (!text.empty() && text.front() == u' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == u' ') text.remove_suffix(1);
    return text;
}

// "0x" or "0X" and hexadecimal digits, as the edit shows the value.
std::optional<std::uint16_t> ParsePc(std::u16string_view text) {
    text = Trimmed(text);
    if (text.size() < 3 || text[0] != u'0' || (text[1] != u'x' && text[1] != u'X')) return std::nullopt;
    auto value = ParseHexDigits(text.substr(2), kMaxU16);
    return value ? std::optional(static_cast<std::uint16_t>(*value)) : std::nullopt;
}

std::optional<std::uint16_t> ParseSlot(std::u16string_view text) {
    auto value = ParseUnsignedDecimal(Trimmed(text), kMaxU16);
    return value ? std::optional(static_cast<std::uint16_t>(*value)) : std::nullopt;
}

// The value of a changed number field, the stored value of an unchanged one; none when a changed
// text is no number.
template <typename Parse>
std::optional<std::uint16_t> NumberField(const std::u16string& shown, const std::u16string& edited,
                                         std::uint16_t stored, Parse parse) {
    if (edited == shown) return stored;
    return parse(edited);
}

// The Utf8 index of a changed name text, the stored index of an unchanged one; none when the text
// cannot be added to the pool.
std::optional<std::uint16_t> NameField(ConstantPool& pool, CLogger* logger, const std::u16string& shown,
                                       const std::u16string& edited, std::uint16_t stored) {
    if (edited == shown) return stored;
    const std::uint16_t index = FindOrAddUtf8(pool, edited, logger);
    return index != 0 ? std::optional(index) : std::nullopt;
}

}  // namespace

LocalVariableTexts LocalVariableTextsOf(const ConstantPool& pool, const local_vars& entry) {
    LocalVariableTexts texts;
    texts.start_pc = HexPc(entry.StartPc());
    texts.length = HexPc(entry.Length());
    AppendDecimal(texts.index, entry.Index());
    texts.name = IndexText(pool, entry.NameIndex());
    texts.descriptor = IndexText(pool, entry.DescriptorIndex());
    return texts;
}

LocalVariableStore StoreLocalVariableTexts(ConstantPool& pool, CLogger* logger, local_vars& entry,
                                           const LocalVariableTexts& shown, const LocalVariableTexts& edited) {
    const auto start_pc = NumberField(shown.start_pc, edited.start_pc, entry.StartPc(), ParsePc);
    const auto length = NumberField(shown.length, edited.length, entry.Length(), ParsePc);
    const auto slot = NumberField(shown.index, edited.index, entry.Index(), ParseSlot);
    if (!start_pc || !length || !slot) return LocalVariableStore::kRefused;

    const std::size_t pool_size = pool.size();
    const auto name = NameField(pool, logger, shown.name, edited.name, entry.NameIndex());
    const auto descriptor = name ? NameField(pool, logger, shown.descriptor, edited.descriptor, entry.DescriptorIndex())
                                 : std::nullopt;
    if (!descriptor) {
        // A name the pool took before the descriptor failed goes again.
        pool.resize(pool_size);
        return LocalVariableStore::kRefused;
    }
    const bool changed = *start_pc != entry.StartPc() || *length != entry.Length() || *slot != entry.Index() ||
                         *name != entry.NameIndex() || *descriptor != entry.DescriptorIndex();
    entry.SetStartPc(*start_pc);
    entry.SetLength(*length);
    entry.SetIndex(*slot);
    entry.SetNameIndex(*name);
    entry.SetDescriptorIndex(*descriptor);
    return changed ? LocalVariableStore::kChanged : LocalVariableStore::kUnchanged;
}

}  // namespace vel
