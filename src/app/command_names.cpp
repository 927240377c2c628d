/*
 * Builds the texts of edit commands from two parts, a phrase for the thing acted on and a verb
 * around it. The functions that describe a member, constant, interface or attribute read the class
 * as it stands at the call, so a phrase meant to show a name before an edit has to be made before
 * that edit. The functions that add the verb take finished phrases and look nothing up. Owners of
 * attribute lists are found by searching the class, since the search is given just the list or the
 * attribute.
 */
#include "app/command_names.h"

#include <string>

#include "base/text_convert.h"
#include "model/attribute_types.h"
#include "model/code_attribute.h"
#include "text/class_overview.h"
#include "text/exception_table_text.h"
#include "text/member_details.h"
#include "text/number_format.h"

namespace vel {

namespace {

// A constant's index as the pool page shows it: four hexadecimal digits.
std::u16string ConstantIndexText(std::uint16_t index) {
    std::u16string text;
    AppendHex(text, index, 4);
    return text;
}

// Takes views because `+` between two string views does not exist in the standard library before
// C++26; copying the first into a string makes the append possible.
std::u16string Joined(std::u16string_view first, std::u16string_view second) {
    std::u16string text(first);
    text += second;
    return text;
}

// Compares addresses, not contents, so two attributes with the same name and bytes are still told
// apart.
bool Holds(const AttributeList& attributes, const attribute_info& attribute) {
    for (const auto& held : attributes) {
        if (held.get() == &attribute) return true;
    }
    return false;
}

// The owner of the first attribute list, among the members' lists and their Code attributes'
// lists, that `is_it` accepts.
template <typename IsIt>
std::optional<std::u16string> MemberOwnerWhat(const ConstantPool& pool, const MemberList& members, bool method,
                                              const IsIt& is_it) {
    // A member's own list is tested before the lists of its Code bodies, so the phrase names the
    // nearest owner. The search goes one Code level deep: a list inside a Code attribute that is
    // itself nested in another is not matched here.
    for (const auto& member : members) {
        if (is_it(member->Attributes())) return MemberWhat(pool, *member, method);
        for (const auto& held : member->Attributes()) {
            const auto* code = held->BodyAs<CAttrCode>();
            if (code && is_it(code->Attributes())) return u"the code of " + MemberWhat(pool, *member, method);
        }
    }
    return std::nullopt;
}

// `is_it` gets one list at a time and says whether it is the one sought. The class's own list is
// never tested: "class" is simply what remains when no field or method matches, so this answer
// does not prove that the class holds the list.
template <typename IsIt>
std::u16string OwnerWhat(const CClassFile& klass, const IsIt& is_it) {
    if (auto owner = MemberOwnerWhat(klass.Pool(), klass.Fields(), false, is_it)) return *owner;
    if (auto owner = MemberOwnerWhat(klass.Pool(), klass.Methods(), true, is_it)) return *owner;
    return u"class";
}

}  // namespace

// ---- Edits of the class structure ----

std::u16string MemberWhat(const ConstantPool& pool, const field_info& member, bool method) {
    // Fields and methods share the type field_info, so the caller has to say which it is; the
    // wrong flag gives the wrong word and the wrong form of the name.
    if (method) return u"method " + MemberRowText(pool, member);
    return u"field " + Utf8TextAt(pool, member.NameIndex());
}

std::u16string ConstantWhat(std::uint16_t index) { return u"constant " + ConstantIndexText(index); }

std::u16string InterfaceWhat(const ConstantPool& pool, std::uint16_t class_index) {
    return u"interface " + ClassNameText(pool, class_index);
}

std::u16string AttributeListOwnerWhat(const CClassFile& klass, const AttributeList& list) {
    // Matches the list object itself, so the caller must pass a reference to the list in the
    // class; a copy would be reported as "class".
    return OwnerWhat(klass, [&list](const AttributeList& held) { return &held == &list; });
}

std::u16string AttributeWhat(const CClassFile& klass, const attribute_info& attribute) {
    // The attribute must still be in its list at this point. Once it is removed no list holds it,
    // and a method's attribute would be described as belonging to the class.
    return u"attribute " + AttributeNameText(klass.Pool(), attribute) + u" of " +
           OwnerWhat(klass, [&attribute](const AttributeList& held) { return Holds(held, attribute); });
}

std::u16string AddName(std::u16string_view what) { return Joined(u"Add ", what); }
std::u16string EditName(std::u16string_view what) { return Joined(u"Edit ", what); }
std::u16string DeleteName(std::u16string_view what) { return Joined(u"Delete ", what); }
std::u16string RenameName(std::u16string_view what) { return Joined(u"Rename ", what); }
std::u16string ChangeName(std::u16string_view what) { return Joined(u"Change ", what); }
std::u16string ChangeFlagsName(std::u16string_view owner) { return Joined(u"Change access flags of ", owner); }
std::u16string ChangeDescriptorName(std::u16string_view owner) { return Joined(u"Change descriptor of ", owner); }

std::u16string AddAttributeName(std::u16string_view kind, std::u16string_view owner) {
    return Joined(Joined(u"Add attribute ", kind), Joined(u" to ", owner));
}

std::u16string DeletedMessage(std::u16string_view what) {
    return Joined(Joined(u"Deleted ", what), u". Ctrl+Z undoes it.");
}

namespace {

std::u16string Decimal(std::size_t value) { return AsciiToUtf16(std::to_string(value)); }

}  // namespace

// --- The Code editor, the restore run and the decrypters ---------------------------------------

std::u16string ChangeMaxValueName(bool stack, std::u16string_view owner) {
    return (stack ? u"Change max stack of " : u"Change max locals of ") + std::u16string(owner);
}

std::u16string ExceptionTableEditName(ExceptionTableEdit edit, std::size_t position, std::u16string_view owner) {
    // The phrase is built before the switch because four of the results use it. Position 1 gives
    // "exception handler 2 of method run()", and a move up puts the verb before it and the
    // direction after. An add leaves it unused, so its position has no influence.
    const std::u16string handler = u"exception handler " + Decimal(position + 1) + u" of " + std::u16string(owner);
    switch (edit) {
        case ExceptionTableEdit::kEdit: return u"Edit " + handler;
        case ExceptionTableEdit::kAdd: return u"Add exception handler to " + std::u16string(owner);
        case ExceptionTableEdit::kDelete: return u"Delete " + handler;
        case ExceptionTableEdit::kMoveUp: return u"Move " + handler + u" up";
        case ExceptionTableEdit::kMoveDown: return u"Move " + handler + u" down";
    }
    // Reached when `edit` holds a value outside the enumerators; the phrase then stands without a
    // verb.
    return handler;
}

std::u16string PatchCodeName(std::u16string_view owner, std::uint16_t offset) {
    return u"Patch code of " + std::u16string(owner) + u" at " + ProgramCounterText(offset);
}

std::u16string InstructionEditName(InstructionEdit edit, std::u16string_view owner, std::uint16_t offset) {
    // The last branch takes whatever is neither an insert nor a replace. "in" and "of" are part of
    // these openings, so the owner follows directly.
    const std::u16string_view start = edit == InstructionEdit::kInsert    ? u"Insert instruction in "
                                      : edit == InstructionEdit::kReplace ? u"Replace instruction of "
                                                                          : u"Delete instruction of ";
    return std::u16string(start) + std::u16string(owner) + u" at " + ProgramCounterText(offset);
}

std::u16string DeleteCodeAttributeName(std::u16string_view attribute, std::u16string_view owner) {
    return u"Delete " + std::u16string(attribute) + u" from the code of " + std::u16string(owner);
}

std::u16string RestoreDebugInfoName() { return u"Restore debug info"; }

std::u16string DecryptStringsName(std::span<const std::uint16_t> indexes) {
    // front() needs an element, which the size test guarantees. No index at all falls through to
    // the count and reads "Decrypt 0 strings".
    if (indexes.size() == 1) return u"Decrypt string " + ConstantIndexText(indexes.front());
    return u"Decrypt " + Decimal(indexes.size()) + u" strings";
}

}  // namespace vel
