#include "model/attribute_kind.h"

#include <string_view>

namespace vel {

const std::array<AttributeKindInfo, kAttributeKindCount> kAttributeKinds = {{
    {kAttrUnknown, "Unknown Attribute", u"Unknown Attribute", std::nullopt},
    {kAttrConstantValue, "ConstantValue", u"ConstantValue", 2},
    {kAttrCode, "Code", u"Code", 12},
    {kAttrExceptions, "Exceptions", u"Exceptions", 2},
    {kAttrInnerClasses, "InnerClasses", u"InnerClasses", 2},
    {kAttrSynthetic, "Synthetic", u"Synthetic", 0},
    {kAttrSourceFile, "SourceFile", u"SourceFile", 2},
    {kAttrLineNumberTable, "LineNumberTable", u"LineNumberTable", 2},
    {kAttrLocalVariableTable, "LocalVariableTable", u"LocalVariableTable", 2},
    {kAttrDeprecated, "Deprecated", u"Deprecated", 0},
    {kAttrEnclosingMethod, "EnclosingMethod", u"EnclosingMethod", 4},
    {kAttrSignature, "Signature", u"Signature", 2},
    {kAttrSourceDebugExtension, "SourceDebugExtension", u"SourceDebugExtension", std::nullopt},
    {kAttrLocalVariableTypeTable, "LocalVariableTypeTable", u"LocalVariableTypeTable", std::nullopt},
    {kAttrRuntimeVisibleAnnotations, "RuntimeVisibleAnnotations", u"RuntimeVisibleAnnotations", std::nullopt},
    {kAttrRuntimeInvisibleAnnotations, "RuntimeInvisibleAnnotations", u"RuntimeInvisibleAnnotations", std::nullopt},
    {kAttrRuntimeVisibleParameterAnnotations, "RuntimeVisibleParameterAnnotations",
     u"RuntimeVisibleParameterAnnotations", std::nullopt},
    {kAttrRuntimeInvisibleParameterAnnotations, "RuntimeInvisibleParameterAnnotations",
     u"RuntimeInvisibleParameterAnnotations", std::nullopt},
    {kAttrAnnotationDefault, "AnnotationDefault", u"AnnotationDefault", std::nullopt},
    {kAttrStackMap, "StackMap", u"StackMap", 2},
}};

AttributeKind KindOfName(const CONSTANT_Utf8_info* name) {
    if (!name) return kAttrUnknown;
    // The names are ASCII, and modified UTF-8 decodes to ASCII only from the same bytes, so comparing
    // the bytes is comparing the decoded texts (a name with a zero byte in it is no known name, as
    // for the JVM). Kind 0's own name matches nothing.
    // Every attribute of every class read comes here: the names' lengths are measured only once.
    static const auto names = [] {
        std::array<std::string_view, kAttributeKindCount> views;
        for (int kind = 0; kind < kAttributeKindCount; ++kind) views[kind] = kAttributeKinds[kind].name;
        return views;
    }();
    std::string_view text = name->String();
    for (int kind = 1; kind < kAttributeKindCount; ++kind) {
        if (text == names[kind]) return static_cast<AttributeKind>(kind);
    }
    return kAttrUnknown;
}

}  // namespace vel
