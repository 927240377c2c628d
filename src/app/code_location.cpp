/*
 * Turns a pointer to a Code body into a path of list positions and walks such a path back to a
 * body. The search runs depth first through the attribute lists of methods, then fields, then the
 * class, and the walk repeats the same descent by index, checking each one against the class it is
 * given. A path therefore holds no pointer, but it names whatever stands at those positions when
 * it is used, so an edit that shifts members or attributes can make it lead elsewhere or nowhere.
 */
#include "app/code_location.h"

#include <utility>

#include "text/constant_text.h"
#include "text/member_details.h"

namespace vel {

namespace {

// Looks for `code` in `attributes` and, depth first, in the lists of the Code bodies there; on a
// hit `path` ends with the positions that lead to it.
bool FindIn(const AttributeList& attributes, const CAttrCode& code, std::vector<std::size_t>& path) {
    for (std::size_t position = 0; position < attributes.size(); ++position) {
        const CAttrCode* body = attributes[position]->BodyAs<CAttrCode>();
        if (!body) continue;
        path.push_back(position);
        // The match is by address, so an equal copy of the body is not found. Each failed branch
        // pops its own position, which leaves `path` as it came in; LocateCode relies on that to
        // reuse one vector for every list.
        if (body == &code || FindIn(body->Attributes(), code, path)) return true;
        path.pop_back();
    }
    return false;
}

const AttributeList* OwnerList(const CClassFile& klass, const CodeLocation& location) {
    switch (location.owner) {
        case CodeLocation::Owner::kClass: return &klass.Attributes();
        case CodeLocation::Owner::kField:
            // A member position past the end gives null rather than an out-of-range access, and
            // CodeAt turns that into "no code".
            return location.member < klass.Fields().size() ? &klass.Fields()[location.member]->Attributes() : nullptr;
        case CodeLocation::Owner::kMethod:
            return location.member < klass.Methods().size() ? &klass.Methods()[location.member]->Attributes() : nullptr;
    }
    return nullptr;
}

}  // namespace

std::optional<CodeLocation> LocateCode(const CClassFile& klass, const CAttrCode& code) {
    CodeLocation location;
    location.owner = CodeLocation::Owner::kMethod;
    for (const MemberList* members : {&klass.Methods(), &klass.Fields()}) {
        for (std::size_t member = 0; member < members->size(); ++member) {
            location.member = member;
            if (FindIn((*members)[member]->Attributes(), code, location.attributes)) return location;
        }
        // Reached after the methods and again after the fields; the second time has no effect,
        // since the owner is set to the class next.
        location.owner = CodeLocation::Owner::kField;
    }
    location.owner = CodeLocation::Owner::kClass;
    location.member = 0;
    if (FindIn(klass.Attributes(), code, location.attributes)) return location;
    return std::nullopt;
}

const CAttrCode* CodeAt(const CClassFile& klass, const CodeLocation& location) {
    const AttributeList* list = OwnerList(klass, location);
    const CAttrCode* code = nullptr;
    // With attributes {1, 0} of method 2, position 1 of the method's list must be a Code body, and
    // position 0 of that body's list the result. A body of another type leaves `list` null, so a
    // further step fails; an empty path gives null.
    for (std::size_t position : location.attributes) {
        if (!list || position >= list->size()) return nullptr;
        code = (*list)[position]->BodyAs<CAttrCode>();
        list = code ? &code->Attributes() : nullptr;
    }
    return code;
}

CAttrCode* CodeAt(CClassFile& klass, const CodeLocation& location) {
    // as_const selects the const overload, without which this would call itself. Casting const
    // away is sound because the caller passed a class it may change.
    return const_cast<CAttrCode*>(CodeAt(std::as_const(klass), location));
}

std::u16string CodeOwnerText(const CClassFile& klass, const CodeLocation& location) {
    const MemberList& members = location.owner == CodeLocation::Owner::kField ? klass.Fields() : klass.Methods();
    if (location.owner == CodeLocation::Owner::kClass || location.member >= members.size()) return u"class";
    const field_info& member = *members[location.member];
    if (location.owner == CodeLocation::Owner::kMethod) return u"method " + MemberRowText(klass.Pool(), member);
    return u"field " + ConstantEntryText(klass.Pool(), member.NameIndex(), false).value_or(u"#VEL#: error");
}

}  // namespace vel
