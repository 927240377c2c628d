#pragma once
// Which editor each attribute kind opens, the body class that editor needs, and the kinds that
// "Add Attribute" offers. The window layer opens the editors; the choice is made here.

#include <array>

#include "model/attribute_info.h"

namespace vel {

enum class AttributeEditor {
    kNone,                // Synthetic, LineNumberTable, Deprecated and every kind without an editor
    kConstantValue,       // the chooser of constant values
    kUtf8Chooser,         // SourceFile and Signature: the Utf8 chooser
    kCode,                // the Code editor
    kExceptions,          // the list of thrown classes
    kInnerClasses,        // the inner class table
    kLocalVariableTable,  // the local variable table
    kEnclosingMethod,     // the class and name-and-type chooser
};

AttributeEditor EditorOfKind(AttributeKind kind);

// The editor of the attribute's kind; kNone when its name is not a Utf8 entry.
AttributeEditor EditorOf(const attribute_info& attribute);

// Whether the attribute's body is of the class its editor works on. The editors of kinds whose
// body was read under another name (renamed since) must not be opened on it.
bool BodyFitsEditor(const attribute_info& attribute, AttributeEditor editor);

// The kinds "Add Attribute" offers, in the order of the kind table: 1 to 11 without
// LineNumberTable, which only a restoration of debug information makes.
inline constexpr std::array<AttributeKind, 10> kAddableAttributeKinds{
    kAttrConstantValue, kAttrCode,       kAttrExceptions,     kAttrInnerClasses, kAttrSynthetic,
    kAttrSourceFile,    kAttrLocalVariableTable, kAttrDeprecated, kAttrEnclosingMethod, kAttrSignature};

}  // namespace vel
