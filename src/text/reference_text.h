#pragma once
// The texts of NameAndType entries, of member references (Fieldref, Methodref,
// InterfaceMethodref), of method handles and of dynamically computed constants and call sites
// (Dynamic, InvokeDynamic). Each text is made in two steps: the entries it needs are looked up (which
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

// A MethodHandle: its reference kind (1 to 9 when valid) and the member reference it names.
struct MethodHandleEntries {
    std::uint8_t kind;
    MemberRefEntries reference;
};

// A Dynamic or InvokeDynamic entry. The bootstrap index is a position in the class's
// BootstrapMethods attribute, never a constant pool index.
struct DynamicEntries {
    std::uint16_t bootstrap;
    NameAndTypeEntries name_and_type;
};

// None unless `entry` is a NameAndType entry whose name and descriptor indexes name Utf8 entries.
std::optional<NameAndTypeEntries> FindNameAndType(const ConstantPool& pool, const cp_info* entry);
// The name of the Class entry at `class_index`; null when there is none.
const CONSTANT_Utf8_info* FindClassName(const ConstantPool& pool, std::size_t class_index);
// None unless `entry` is a member reference whose class index names a Class entry with a Utf8
// name, and whose name-and-type index names a NameAndType entry as above.
std::optional<MemberRefEntries> FindMemberRef(const ConstantPool& pool, const cp_info* entry);

// None unless `entry` is a MethodHandle whose reference index names a member reference as above.
std::optional<MethodHandleEntries> FindMethodHandle(const ConstantPool& pool, const cp_info* entry);
// None unless `entry` is a Dynamic or InvokeDynamic entry whose name-and-type index names a
// NameAndType entry as above.
std::optional<DynamicEntries> FindDynamic(const ConstantPool& pool, const cp_info* entry);

// The JVMS name of a reference kind ("REF_invokeStatic"); its number for one out of range.
void AppendReferenceKindName(std::u16string& out, std::uint8_t kind);

// "name: " + name + ", descriptor: " + descriptor (raw).
void AppendNameAndTypeText(std::u16string& out, const NameAndTypeEntries& entries);
// "class: " + class name (raw, slashes kept) + ", " + the name-and-type text.
void AppendMemberRefText(std::u16string& out, const MemberRefEntries& entries);

// "kind: " + the kind's name + ", " + the member reference text.
void AppendMethodHandleText(std::u16string& out, const MethodHandleEntries& entries);
// "bootstrap: " + the bootstrap index in decimal + ", " + the name-and-type text.
void AppendDynamicText(std::u16string& out, const DynamicEntries& entries);

std::optional<std::u16string> NameAndTypeText(const ConstantPool& pool, const cp_info* entry);
// The class name of a member reference, raw (slashes kept).
std::optional<std::u16string> RefClassName(const ConstantPool& pool, const cp_info* entry);
std::optional<std::u16string> MemberRefText(const ConstantPool& pool, const cp_info* entry);

}  // namespace vel
