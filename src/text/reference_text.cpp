/*
 * Follows constant pool entries that point to other entries down to their Utf8 names, and writes
 * those names as labelled text. The lookups nest as the pool does: a method handle leads to a
 * member reference, which leads to a class name and a name-and-type pair, and one missing or
 * wrongly tagged link empties the whole result. The writers nest the same way and dereference the
 * pointers untested, so they need a result that a lookup returned. Results point at entries
 * instead of copying text, so those entries must outlive them.
 */
#include "text/reference_text.h"

#include <array>

#include "text/number_format.h"
#include "text/utf8_text.h"

namespace vel {

namespace {

bool IsMemberRef(std::uint8_t tag) {
    return tag == kTagFieldref || tag == kTagMethodref || tag == kTagInterfaceMethodref;
}

// NameAndType entries, member references and dynamic entries all share this class, so a successful
// cast does not tell the kind; callers test the tag as well.
const CONSTANT_U16U16_info* AsIndexPair(const cp_info* entry) { return ExactCast<const CONSTANT_U16U16_info>(entry); }

// Reference kinds 1 to 9, in JVMS order.
constexpr std::array<std::u16string_view, 9> kReferenceKindNames = {
    u"REF_getField",      u"REF_getStatic",      u"REF_putField",         u"REF_putStatic",       u"REF_invokeVirtual",
    u"REF_invokeStatic",  u"REF_invokeSpecial",  u"REF_newInvokeSpecial", u"REF_invokeInterface",
};

}  // namespace

std::optional<NameAndTypeEntries> FindNameAndType(const ConstantPool& pool, const cp_info* entry) {
    const auto* pair = AsIndexPair(entry);
    if (!pair || pair->tag() != kTagNameAndType) return std::nullopt;
    NameAndTypeEntries found{Utf8At(pool, pair->First()), Utf8At(pool, pair->Second())};
    if (!found.name || !found.descriptor) return std::nullopt;
    return found;
}

const CONSTANT_Utf8_info* FindClassName(const ConstantPool& pool, std::size_t class_index) {
    // The tag is required too, because String, MethodType and other entries with one index have
    // the same class.
    const auto* klass = ConstantAs<CONSTANT_U16_info>(pool, class_index, kTagClass);
    return klass ? Utf8At(pool, klass->Value()) : nullptr;
}

std::optional<MemberRefEntries> FindMemberRef(const ConstantPool& pool, const cp_info* entry) {
    const auto* pair = AsIndexPair(entry);
    if (!pair || !IsMemberRef(pair->tag())) return std::nullopt;
    // For a Methodref holding 7 and 12, entry 7 must be a Class and entry 12 a NameAndType.
    const CONSTANT_Utf8_info* class_name = FindClassName(pool, pair->First());
    auto name_and_type = FindNameAndType(pool, ConstantAt(pool, pair->Second()));
    if (!class_name || !name_and_type) return std::nullopt;
    return MemberRefEntries{class_name, *name_and_type};
}

std::optional<MethodHandleEntries> FindMethodHandle(const ConstantPool& pool, const cp_info* entry) {
    const auto* handle = ExactCast<const CONSTANT_U8U16_info>(entry);
    if (!handle || handle->tag() != kTagMethodHandle) return std::nullopt;
    auto reference = FindMemberRef(pool, ConstantAt(pool, handle->Second()));
    if (!reference) return std::nullopt;
    // The kind is passed on unchecked, so an invalid one still gives a result and is later written
    // as a number.
    return MethodHandleEntries{handle->First(), *reference};
}

std::optional<DynamicEntries> FindDynamic(const ConstantPool& pool, const cp_info* entry) {
    const auto* pair = AsIndexPair(entry);
    if (!pair || (pair->tag() != kTagDynamic && pair->tag() != kTagInvokeDynamic)) return std::nullopt;
    auto name_and_type = FindNameAndType(pool, ConstantAt(pool, pair->Second()));
    if (!name_and_type) return std::nullopt;
    // The bootstrap position is not looked up, so one beyond the table does not make this fail.
    return DynamicEntries{pair->First(), *name_and_type};
}

void AppendReferenceKindName(std::u16string& out, std::uint8_t kind) {
    // Kind 6 reads element 5, REF_invokeStatic. Zero must be excluded before the subtraction, or
    // the index would fall outside the array; 0 and 10 are written as digits.
    if (kind >= 1 && kind <= kReferenceKindNames.size()) out += kReferenceKindNames[kind - 1];
    else AppendDecimal(out, kind);
}

void AppendMethodHandleText(std::u16string& out, const MethodHandleEntries& entries) {
    out += u"kind: ";
    AppendReferenceKindName(out, entries.kind);
    out += u", ";
    AppendMemberRefText(out, entries.reference);
}

void AppendDynamicText(std::u16string& out, const DynamicEntries& entries) {
    out += u"bootstrap: ";
    AppendDecimal(out, entries.bootstrap);
    out += u", ";
    AppendNameAndTypeText(out, entries.name_and_type);
}

void AppendNameAndTypeText(std::u16string& out, const NameAndTypeEntries& entries) {
    out += u"name: ";
    AppendUtf8Text(out, *entries.name);
    out += u", descriptor: ";
    AppendUtf8Text(out, *entries.descriptor);
}

// A finished text reads "class: java/io/PrintStream, name: println, descriptor: ()V".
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

// Leaves the name-and-type index unread, so a class name can be found even where MemberRefText
// gives none.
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
