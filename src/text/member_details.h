#pragma once
// The texts of the Fields and Methods pages for one member: its row in the member list, and its
// name, descriptor, flag words and Java-style declaration.

#include <string>

#include "model/field_info.h"
#include "text/access_flags_text.h"

namespace vel {

struct MemberDetails {
    std::u16string name;
    std::u16string descriptor;
    std::u16string access_flags;
    // The flag words, the types and the name as Java declares them; "#VEL#: error" when the name or
    // descriptor has no text or the descriptor is malformed.
    std::u16string declaration;
};

// The row of a member in the member lists: MemberSignatureText of its name and descriptor
// ("abbreviate(String, int)", "MAX : int"); the name, a blank and the descriptor as it stands when
// that is no descriptor; the name alone when the descriptor has no text; "#VEL#: error" when the
// name has none.
std::u16string MemberRowText(const ConstantPool& pool, const field_info& member);

// Methods read their flags in the method form, fields in the other form.
MemberDetails MakeMemberDetails(const ConstantPool& pool, const field_info& member, FlagsForm form);

}  // namespace vel
