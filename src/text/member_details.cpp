/*
 * Resolves a member's name and descriptor indexes through the constant pool and builds display
 * texts from them, with fallbacks where an entry has no text or the descriptor cannot be read.
 */
#include "text/member_details.h"

#include "text/class_overview.h"
#include "text/descriptor_text.h"
#include "text/utf8_text.h"

namespace vel {

std::u16string MemberRowText(const ConstantPool& pool, const field_info& member) {
    std::optional<std::u16string> name = Utf8EntryText(Utf8At(pool, member.NameIndex()));
    if (!name) return kTextError;
    std::optional<std::u16string> descriptor = Utf8EntryText(Utf8At(pool, member.DescriptorIndex()));
    if (!descriptor) return *name;
    // An empty result means the pair could not be turned into a signature, so the raw texts are
    // shown instead.
    if (auto signature = MemberSignatureText(*name, *descriptor)) return std::move(*signature);
    return *name + u' ' + *descriptor;
}

MemberDetails MakeMemberDetails(const ConstantPool& pool, const field_info& member, FlagsForm form) {
    MemberDetails details;
    std::optional<std::u16string> name = Utf8EntryText(Utf8At(pool, member.NameIndex()));
    std::optional<std::u16string> descriptor = Utf8EntryText(Utf8At(pool, member.DescriptorIndex()));
    details.name = name.value_or(kTextError);
    details.descriptor = descriptor.value_or(kTextError);
    details.access_flags = AccessFlagsText(member.AccessFlags(), form);
    std::optional<std::u16string> declaration;
    // The declaration needs both real texts, so the optionals are tested, not the fields already
    // filled with the error text. It starts from the flag words made above and so follows `form`
    // too.
    if (name && descriptor) declaration = DemangleDescriptor(details.access_flags, *descriptor, *name);
    details.declaration = declaration.value_or(kTextError);
    return details;
}

}  // namespace vel
