/*
 * Maps an attribute's kind to the editor that opens it and tests whether the body suits that
 * editor. The two answers are separate because the editor follows from the kind alone, so a caller
 * needs BodyFitsEditor as well before it opens anything.
 */
#include "text/attribute_editors.h"

#include "model/attribute_types.h"

namespace vel {

AttributeEditor EditorOfKind(AttributeKind kind) {
    switch (kind) {
    case kAttrConstantValue:
        return AttributeEditor::kConstantValue;
    case kAttrSourceFile:
    case kAttrSignature:
        return AttributeEditor::kUtf8Chooser;
    case kAttrCode:
        return AttributeEditor::kCode;
    case kAttrExceptions:
        return AttributeEditor::kExceptions;
    case kAttrInnerClasses:
        return AttributeEditor::kInnerClasses;
    case kAttrLocalVariableTable:
        return AttributeEditor::kLocalVariableTable;
    case kAttrEnclosingMethod:
        return AttributeEditor::kEnclosingMethod;
    default:
        return AttributeEditor::kNone;
    }
}

AttributeEditor EditorOf(const attribute_info& attribute) { return EditorOfKind(attribute.Kind()); }

// For example, a body read as Code whose attribute is now named Exceptions gets kExceptions from
// EditorOf, but the lookup of CAttrExceptions gives null and the result is false.
bool BodyFitsEditor(const attribute_info& attribute, AttributeEditor editor) {
    switch (editor) {
    case AttributeEditor::kConstantValue:
    // Both editors work on the same one-index body, so this test cannot tell one from the other.
    case AttributeEditor::kUtf8Chooser:
        return attribute.BodyAs<CAttrU16>() != nullptr;
    case AttributeEditor::kCode:
        return attribute.BodyAs<CAttrCode>() != nullptr;
    case AttributeEditor::kExceptions:
        return attribute.BodyAs<CAttrExceptions>() != nullptr;
    case AttributeEditor::kInnerClasses:
        return attribute.BodyAs<CAttrInnerClasses>() != nullptr;
    case AttributeEditor::kLocalVariableTable:
        return attribute.BodyAs<CAttrLocalVariableTable>() != nullptr;
    case AttributeEditor::kEnclosingMethod:
        return attribute.BodyAs<CAttrEnclosingMethod>() != nullptr;
    case AttributeEditor::kNone:
        return false;
    }
    return false;
}

}  // namespace vel
