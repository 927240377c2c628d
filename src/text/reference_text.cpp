#include "text/reference_text.h"

#include "text/utf8_text.h"

namespace vel {

namespace {

bool IsMemberRef(std::uint8_t tag) {
    return tag == kTagFieldref || tag == kTagMethodref || tag == kTagInterfaceMethodref;
}

const CONSTANT_U16U16_info* AsIndexPair(const cp_info* entry) { return ExactCast<const CONSTANT_U16U16_info>(entry); }

}  // namespace

std::optional<NameAndTypeEntries> FindNameAndType(const ConstantPool& pool, const cp_info* entry) {
    const auto* pair = AsIndexPair(entry);
    if (!pair || pair->tag() != kTagNameAndType) return std::nullopt;
    NameAndTypeEntries found{Utf8At(pool, pair->First()), Utf8At(pool, pair->Second())};
    if (!found.name || !found.descriptor) return std::nullopt;
    return found;
}

const CONSTANT_Utf8_info* FindClassName(const ConstantPool& pool, std::size_t class_index) {
    const auto* klass = ConstantAs<CONSTANT_U16_info>(pool, class_index, kTagClass);
    return klass ? Utf8At(pool, klass->Value()) : nullptr;
}

std::optional<MemberRefEntries> FindMemberRef(const ConstantPool& pool, const cp_info* entry) {
    const auto* pair = AsIndexPair(entry);
    if (!pair || !IsMemberRef(pair->tag())) return std::nullopt;
    const CONSTANT_Utf8_info* class_name = FindClassName(pool, pair->First());
    auto name_and_type = FindNameAndType(pool, ConstantAt(pool, pair->Second()));
    if (!class_name || !name_and_type) return std::nullopt;
    return MemberRefEntries{class_name, *name_and_type};
}

void AppendNameAndTypeText(std::u16string& out, const NameAndTypeEntries& entries) {
    out += u"name: ";
    AppendUtf8Text(out, *entries.name);
    out += u", descriptor: ";
    AppendUtf8Text(out, *entries.descriptor);
}

void AppendMemberRefText(std::u16string& out, const MemberRefEntries& entries) {
    out += u"class: ";
    AppendUtf8Text(out, *entries.class_name);
    out += u", ";
    AppendNameAndTypeText(out, entries.name_and_type);
}

std::optional<std::u16string> NameAndTypeText(const ConstantPool& pool, const cp_info* entry) {
    auto entries = FindNameAndType(pool, entry);
    if (!entries) return std::nullopt;
    std::u16string text;
    AppendNameAndTypeText(text, *entries);
    return text;
}

std::optional<std::u16string> RefClassName(const ConstantPool& pool, const cp_info* entry) {
    const auto* pair = AsIndexPair(entry);
    if (!pair || !IsMemberRef(pair->tag())) return std::nullopt;
    return Utf8EntryText(FindClassName(pool, pair->First()));
}

std::optional<std::u16string> MemberRefText(const ConstantPool& pool, const cp_info* entry) {
    auto entries = FindMemberRef(pool, entry);
    if (!entries) return std::nullopt;
    std::u16string text;
    AppendMemberRefText(text, *entries);
    return text;
}

}  // namespace vel
