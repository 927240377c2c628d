#pragma once
// Which editor a constant pool entry opens in, by its kind.

#include <cstdint>

#include "model/constant_pool_entry.h"

namespace vel {

enum class ConstantEditor {
    kNone,       // no editor: unknown kinds
    kUtf8,       // the text
    kValue,      // Integer, Float, Long, Double: the value in decimal and hexadecimal
    kOperand,    // Class, String, MethodType, Module, Package: the one Utf8 index
    kReference,  // Fieldref, Methodref, InterfaceMethodref, NameAndType: the two indexes
    kHandle,     // MethodHandle: the reference kind and the member reference
    kDynamic,    // Dynamic, InvokeDynamic: the bootstrap method number and the NameAndType
};

constexpr ConstantEditor ConstantEditorOf(std::uint8_t tag) {
    switch (tag) {
    case kTagUtf8: return ConstantEditor::kUtf8;
    case kTagInteger:
    case kTagFloat:
    case kTagLong:
    case kTagDouble: return ConstantEditor::kValue;
    case kTagClass:
    case kTagString:
    case kTagMethodType:
    case kTagModule:
    case kTagPackage: return ConstantEditor::kOperand;
    case kTagFieldref:
    case kTagMethodref:
    case kTagInterfaceMethodref:
    case kTagNameAndType: return ConstantEditor::kReference;
    case kTagMethodHandle: return ConstantEditor::kHandle;
    case kTagDynamic:
    case kTagInvokeDynamic: return ConstantEditor::kDynamic;
    default: return ConstantEditor::kNone;
    }
}

}  // namespace vel
