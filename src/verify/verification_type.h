#pragma once
// The verification types of JVMS 4.10.1.2 as small values: a kind, and for a reference the id of
// its class name in a TypeLattice's name table (so that frames copy and compare without touching
// strings). Frames hold one value per word: a Long or Double is followed by Top in locals and on
// the stack.

#include <cstdint>

namespace vel {

enum class TypeKind : std::uint8_t {
    kTop,
    kInteger,
    kFloat,
    kLong,
    kDouble,
    kNull,
    kUninitializedThis,
    kUninitialized,   // data: the code offset of the `new` that made it
    kReference,       // data: the name id (an internal class name or an array descriptor)
    kReturnAddress,   // data: the offset of the subroutine a jsr called (type inference only)
};

struct VType {
    TypeKind kind = TypeKind::kTop;
    std::uint32_t data = 0;

    static constexpr VType Top() { return {TypeKind::kTop, 0}; }
    static constexpr VType Integer() { return {TypeKind::kInteger, 0}; }
    static constexpr VType Float() { return {TypeKind::kFloat, 0}; }
    static constexpr VType Long() { return {TypeKind::kLong, 0}; }
    static constexpr VType Double() { return {TypeKind::kDouble, 0}; }
    static constexpr VType Null() { return {TypeKind::kNull, 0}; }
    static constexpr VType UninitializedThis() { return {TypeKind::kUninitializedThis, 0}; }
    static constexpr VType Uninitialized(std::uint32_t offset) { return {TypeKind::kUninitialized, offset}; }
    static constexpr VType ReturnAddress(std::uint32_t subroutine) { return {TypeKind::kReturnAddress, subroutine}; }

    bool IsWide() const { return kind == TypeKind::kLong || kind == TypeKind::kDouble; }
    // What aload, astore, checkcast and the other reference instructions take.
    bool IsReference() const {
        return kind == TypeKind::kNull || kind == TypeKind::kUninitializedThis || kind == TypeKind::kUninitialized ||
               kind == TypeKind::kReference;
    }
    bool IsUninitialized() const { return kind == TypeKind::kUninitializedThis || kind == TypeKind::kUninitialized; }
    // A value of one word that is a value (Top is no value; it also marks the second word of a
    // Long or Double).
    bool IsCategory1() const { return kind != TypeKind::kTop && !IsWide(); }

    bool operator==(const VType&) const = default;
};

}  // namespace vel
