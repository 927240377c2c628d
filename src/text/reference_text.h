#pragma once
// The texts of NameAndType entries and of member references (Fieldref, Methodref,
// InterfaceMethodref). Each text is made in two steps: the entries it needs are looked up (which
// may fail), then the text is written (which cannot), so a failed lookup leaves every buffer as it
// was.

#include <optional>
#include <string>

#include "model/constant_pool.h"

namespace vel {

// The Utf8 entries behind a NameAndType entry.
struct NameAndTypeEntries {
    const CONSTANT_Utf8_info* name;
    const CONSTANT_Utf8_info* descriptor;
};

// The Utf8 entries behind a member reference.
struct MemberRefEntries {
    const CONSTANT_Utf8_info* class_name;
    NameAndTypeEntries name_and_type;
};

// None unless `entry` is a NameAndType entry whose name and descriptor indexes name Utf8 entries.
std::optional<NameAndTypeEntries> FindNameAndType(const ConstantPool& pool, const cp_info* entry);
// The name of the Class entry at `class_index`; null when there is none.
const CONSTANT_Utf8_info* FindClassName(const ConstantPool& pool, std::size_t class_index);
// None unless `entry` is a member reference whose class index names a Class entry with a Utf8
// name, and whose name-and-type index names a NameAndType entry as above.
std::optional<MemberRefEntries> FindMemberRef(const ConstantPool& pool, const cp_info* entry);

// "name: " + name + ", descriptor: " + descriptor (raw).
void AppendNameAndTypeText(std::u16string& out, const NameAndTypeEntries& entries);
// "class: " + class name (raw, slashes kept) + ", " + the name-and-type text.
void AppendMemberRefText(std::u16string& out, const MemberRefEntries& entries);

std::optional<std::u16string> NameAndTypeText(const ConstantPool& pool, const cp_info* entry);
// The class name of a member reference, raw (slashes kept).
std::optional<std::u16string> RefClassName(const ConstantPool& pool, const cp_info* entry);
std::optional<std::u16string> MemberRefText(const ConstantPool& pool, const cp_info* entry);

}  // namespace vel
