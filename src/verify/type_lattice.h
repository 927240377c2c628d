#pragma once
// The verification types' relations (JVMS 4.10.1.2): which type is assignable to which, and the
// least common type of two (for type inference and frame computation). Facts about classes come
// from a ClassHierarchy, the class being checked first (it may be an edited version of one the
// hierarchy has). Interfaces count as Object for assignment, as in the JVM; arrays of references
// are covariant, and every array is a Cloneable and a Serializable.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "verify/class_hierarchy.h"
#include "verify/verification_type.h"

namespace vel {

// Thrown by TypeLattice when an answer needs a class that no source provides.
struct UnknownClass {
    std::string name;
};

class TypeLattice {
public:
    // `current`: the class being checked, found before the hierarchy's own version of it.
    TypeLattice(const ClassHierarchy& hierarchy, std::optional<ClassSummary> current);

    // Name ids: the same name always gets the same id from one lattice.
    std::uint32_t Intern(std::string_view name);
    const std::string& Name(std::uint32_t id) const { return names_[id]; }
    VType Reference(std::string_view name) { return {TypeKind::kReference, Intern(name)}; }
    VType Object() const { return {TypeKind::kReference, object_id_}; }

    // One field type of a descriptor at `position` (advanced past it): byte, char, short and
    // boolean are Integer; a class its internal name, an array its whole descriptor. None for a
    // malformed one.
    std::optional<VType> ParseFieldType(std::string_view descriptor, std::size_t& position);

    bool IsArray(VType type) const;
    // The element type of an array type ("[I" -> Integer, "[[I" -> "[I", "[Lx;" -> x).
    VType ComponentOf(VType array);
    // The array whose elements are of the reference type `component`.
    VType ArrayOf(VType component);

    // isAssignable of JVMS 4.10.1.2. Throws UnknownClass.
    bool IsAssignable(VType from, VType to);
    // The least type both are assignable to: themselves when equal, the first common superclass of
    // two references (Object when either is an interface), Top when there is none.
    // Throws UnknownClass.
    VType Merge(VType a, VType b);

private:
    struct ClassFacts {
        bool is_interface = false;
        std::optional<std::uint32_t> super_id;
    };
    const ClassFacts& Facts(std::uint32_t id);
    bool IsSubclass(std::uint32_t from, std::uint32_t to);
    bool IsJavaAssignable(std::uint32_t from, std::uint32_t to);
    std::uint32_t CommonSuperclass(std::uint32_t a, std::uint32_t b);

    const ClassHierarchy& hierarchy_;
    std::optional<ClassSummary> current_;
    std::vector<std::string> names_;
    std::unordered_map<std::string, std::uint32_t> ids_;
    std::unordered_map<std::uint32_t, ClassFacts> facts_;
    std::uint32_t object_id_ = 0;
    std::uint32_t cloneable_id_ = 0;
    std::uint32_t serializable_id_ = 0;
};

}  // namespace vel
