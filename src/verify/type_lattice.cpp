/*
 * Answers questions about types by comparing ids of interned names. Assignability and merging peel
 * matching array types one dimension at a time until they reach classes, then walk superclass
 * chains. Facts supplies each step of a chain and looks a class up once, keeping the result. Ids
 * index names_, from which nothing is removed, so a reference type stays valid as long as its
 * lattice but has no meaning in another one.
 */
#include "verify/type_lattice.h"

namespace vel {
namespace {

// A superclass chain longer than this is a cycle (hostile input); no real one comes near it.
constexpr int kMaxChain = 4096;

// V is not among them, so ParseFieldType refuses void.
bool IsPrimitiveCode(char c) {
    return c == 'B' || c == 'C' || c == 'S' || c == 'Z' || c == 'I' || c == 'F' || c == 'J' || c == 'D';
}

}  // namespace

TypeLattice::TypeLattice(const ClassHierarchy& hierarchy, std::optional<ClassSummary> current)
    : hierarchy_(hierarchy), current_(std::move(current)) {
    object_id_ = Intern("java/lang/Object");
    cloneable_id_ = Intern("java/lang/Cloneable");
    serializable_id_ = Intern("java/io/Serializable");
}

std::uint32_t TypeLattice::Intern(std::string_view name) {
    // The size before the insertion is the new id, which keeps ids_ and names_ in step: the
    // constructor uses 0 to 2, so the next new name gets 3.
    auto [it, added] = ids_.try_emplace(std::string(name), static_cast<std::uint32_t>(names_.size()));
    if (added) names_.emplace_back(name);
    return it->second;
}

std::optional<VType> TypeLattice::ParseFieldType(std::string_view descriptor, std::size_t& position) {
    const std::size_t start = position;
    while (position < descriptor.size() && descriptor[position] == '[') ++position;
    // Refuses a descriptor that ends after its brackets or has more than 255 dimensions, the class
    // file limit. By now `position` may have moved past the brackets, so a caller cannot resume
    // from it after a failure.
    if (position >= descriptor.size() || position - start > 255) return std::nullopt;
    const char code = descriptor[position];
    std::size_t end = position + 1;
    if (code == 'L') {
        end = descriptor.find(';', position);
        // No closing semicolon, or an empty class name as in "L;".
        if (end == std::string_view::npos || end == position + 1) return std::nullopt;
        ++end;
    } else if (!IsPrimitiveCode(code)) {
        return std::nullopt;
    }
    position = end;
    if (descriptor[start] == '[') return Reference(descriptor.substr(start, end - start));
    switch (code) {
        case 'F': return VType::Float();
        case 'J': return VType::Long();
        case 'D': return VType::Double();
        // Drops the L and the semicolon: "Lx;" at 0 has end 3, so one character is taken from 1,
        // "x".
        case 'L': return Reference(descriptor.substr(start + 1, end - start - 2));
        default: return VType::Integer();
    }
}

// The kind is tested first, because the data of other kinds is not a name id.
bool TypeLattice::IsArray(VType type) const {
    return type.kind == TypeKind::kReference && !names_[type.data].empty() && names_[type.data][0] == '[';
}

VType TypeLattice::ComponentOf(VType array) {
    // A copy, since parsing may intern a new name and grow names_, which would invalidate a view
    // into it.
    const std::string name = names_[array.data];
    std::size_t position = 1;
    auto component = ParseFieldType(name, position);
    // The component must use up the rest of the name; otherwise the result is Top.
    return component && position == name.size() ? *component : VType::Top();
}

VType TypeLattice::ArrayOf(VType component) {
    const std::string& name = names_[component.data];
    // "[I" becomes "[[I" and "x" becomes "[Lx;".
    return Reference(IsArray(component) ? "[" + name : "[L" + name + ";");
}

const TypeLattice::ClassFacts& TypeLattice::Facts(std::uint32_t id) {
    if (auto found = facts_.find(id); found != facts_.end()) return found->second;
    std::optional<ClassSummary> summary;
    if (current_ && current_->name == names_[id]) summary = current_;
    else summary = hierarchy_.Find(names_[id]);
    // A failed lookup is not kept, so asking again searches and throws again.
    if (!summary) throw UnknownClass{names_[id]};
    ClassFacts facts;
    facts.is_interface = summary->is_interface;
    // The superclass is only named here. It has to be found only if a walk gets as far as asking
    // for its facts.
    if (summary->super_name) facts.super_id = Intern(*summary->super_name);
    // The returned reference survives later insertions, as unordered_map does not move its
    // elements.
    return facts_.emplace(id, facts).first->second;
}

// Whether `to` is `from` or one of its superclasses.
bool TypeLattice::IsSubclass(std::uint32_t from, std::uint32_t to) {
    std::uint32_t current = from;
    for (int depth = 0; depth < kMaxChain; ++depth) {
        // Compared before the lookup, so reaching `to` never needs facts about `to` itself.
        if (current == to) return true;
        const ClassFacts& facts = Facts(current);
        if (!facts.super_id) return false;
        current = *facts.super_id;
    }
    return false;
}

bool TypeLattice::IsJavaAssignable(std::uint32_t from, std::uint32_t to) {
    // These answers need no lookup and therefore hold for unknown classes too.
    if (from == to || to == object_id_) return true;
    const VType from_type{TypeKind::kReference, from};
    const VType to_type{TypeKind::kReference, to};
    if (IsArray(to_type)) {
        if (!IsArray(from_type)) return false;
        const VType from_component = ComponentOf(from_type);
        const VType to_component = ComponentOf(to_type);
        // Equal primitive arrays were accepted above, so "[I" to "[J" fails here. "[[I" to an
        // array of Object passes, as its component "[I" is a reference.
        if (from_component.kind != TypeKind::kReference || to_component.kind != TypeKind::kReference) return false;
        return IsJavaAssignable(from_component.data, to_component.data);
    }
    if (IsArray(from_type)) return to == cloneable_id_ || to == serializable_id_;
    if (Facts(to).is_interface) return true;
    return IsSubclass(from, to);
}

bool TypeLattice::IsAssignable(VType from, VType to) {
    // Uninitialized types and return addresses can pass only here: by being equal, or by going to
    // Top.
    if (from == to || to.kind == TypeKind::kTop) return true;
    if (to.kind != TypeKind::kReference) return false;
    if (from.kind == TypeKind::kNull) return true;
    return from.kind == TypeKind::kReference && IsJavaAssignable(from.data, to.data);
}

std::uint32_t TypeLattice::CommonSuperclass(std::uint32_t a, std::uint32_t b) {
    if (a == b) return a;
    if (a == object_id_ || b == object_id_) return object_id_;
    const VType a_type{TypeKind::kReference, a};
    const VType b_type{TypeKind::kReference, b};
    if (IsArray(a_type) || IsArray(b_type)) {
        if (!IsArray(a_type) || !IsArray(b_type)) return object_id_;
        const VType a_component = ComponentOf(a_type);
        const VType b_component = ComponentOf(b_type);
        // Arrays of different primitives, or of different depth such as "[I" and "[[I", share only
        // Object.
        if (a_component.kind != TypeKind::kReference || b_component.kind != TypeKind::kReference) return object_id_;
        return ArrayOf({TypeKind::kReference, CommonSuperclass(a_component.data, b_component.data)}).data;
    }
    if (Facts(a).is_interface || Facts(b).is_interface) return object_id_;
    // The first class of b's chain that is in a's chain.
    std::uint32_t candidate = b;
    // With chains a, p, Object and b, p, Object, b is not above a but p is, so p is the answer.
    for (int depth = 0; depth < kMaxChain; ++depth) {
        if (IsSubclass(a, candidate)) return candidate;
        const ClassFacts& facts = Facts(candidate);
        if (!facts.super_id) break;
        candidate = *facts.super_id;
    }
    return object_id_;
}

VType TypeLattice::Merge(VType a, VType b) {
    if (a == b) return a;
    if (a.kind == TypeKind::kNull && b.kind == TypeKind::kReference) return b;
    if (b.kind == TypeKind::kNull && a.kind == TypeKind::kReference) return a;
    if (a.kind == TypeKind::kReference && b.kind == TypeKind::kReference) {
        return {TypeKind::kReference, CommonSuperclass(a.data, b.data)};
    }
    // Everything else has no common type, including objects made by two different `new`
    // instructions, whose offsets differ.
    return VType::Top();
}

}  // namespace vel
