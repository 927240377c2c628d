/*
 * Turns constant pool indexes and access flags into the texts the attribute editors show, using
 * the shared formatters and choosing, per kind of row, what index 0 and a missing text read as.
 */
#include "text/attribute_editor_text.h"

#include "text/access_flags_text.h"
#include "text/class_overview.h"
#include "text/constant_text.h"

namespace vel {

namespace {

constexpr char16_t kNullText[] = u"NULL";

}  // namespace

std::u16string IndexText(const ConstantPool& pool, std::uint16_t index) {
    if (index == 0) return kNullText;
    return ConstantEntryText(pool, index, false).value_or(kTextError);
}

std::u16string ExceptionRowText(const ConstantPool& pool, std::uint16_t index) {
    // Index 0 reads as an error here and not as "NULL", unlike in the two functions around it.
    if (index == 0) return kTextError;
    return ConstantEntryText(pool, index, true).value_or(kTextError);
}

std::u16string NameRowText(const ConstantPool& pool, std::uint16_t name_index) {
    if (name_index == 0) return kNullText;
    return ConstantEntryText(pool, name_index, false).value_or(kNullText);
}

std::u16string InnerClassFlagsText(std::uint16_t flags) { return AccessFlagsText(flags, FlagsForm::kOther); }

}  // namespace vel
