#pragma once
// Attribute kinds: the name of an attribute decides the class of its body. The name is compared
// with this table exactly (case-sensitive) after its Utf8 bytes are decoded; a name that matches
// none, or a name index that does not lead to a Utf8 entry, is kind 0.

#include <array>
#include <cstdint>
#include <optional>

#include "model/constant_pool.h"

namespace vel {

enum AttributeKind : int {
    kAttrUnknown = 0,
    kAttrConstantValue = 1,
    kAttrCode = 2,
    kAttrExceptions = 3,
    kAttrInnerClasses = 4,
    kAttrSynthetic = 5,
    kAttrSourceFile = 6,
    kAttrLineNumberTable = 7,
    kAttrLocalVariableTable = 8,
    kAttrDeprecated = 9,
    kAttrEnclosingMethod = 10,
    kAttrSignature = 11,
    kAttrSourceDebugExtension = 12,
    kAttrLocalVariableTypeTable = 13,
    kAttrRuntimeVisibleAnnotations = 14,
    kAttrRuntimeInvisibleAnnotations = 15,
    kAttrRuntimeVisibleParameterAnnotations = 16,
    kAttrRuntimeInvisibleParameterAnnotations = 17,
    kAttrAnnotationDefault = 18,
    kAttrStackMap = 19,
};

inline constexpr int kAttributeKindCount = 20;

struct AttributeKindInfo {
    AttributeKind kind;
    const char* name;        // as stored in the constant pool
    const char16_t* wide_name;
    // Body length of an attribute created empty; none for the kinds that cannot be created.
    std::optional<std::uint32_t> default_length;
};

// Indexed by kind.
extern const std::array<AttributeKindInfo, kAttributeKindCount> kAttributeKinds;

// The kind whose name equals the entry's decoded text; kAttrUnknown for a null entry or no match.
AttributeKind KindOfName(const CONSTANT_Utf8_info* name);

// The kind of an attribute whose name index is `name_index`.
inline AttributeKind KindOfNameIndex(const ConstantPool& pool, std::uint16_t name_index) {
    return KindOfName(Utf8At(pool, name_index));
}

}  // namespace vel
