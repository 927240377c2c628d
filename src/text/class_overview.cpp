/*
 * Turns a parsed class into the display strings of its header, counts and names. MakeClassOverview
 * reads the class once and returns strings by value, so the result does not depend on the class
 * afterwards. Class and attribute names all end in Utf8TextAt, which resolves one pool index. A
 * name that fails becomes the error text in its own place, so the interface and attribute lists
 * keep one row per entry.
 */
#include "text/class_overview.h"

#include "text/access_flags_text.h"
#include "text/number_format.h"
#include "text/utf8_text.h"

namespace vel {

namespace {

std::u16string Decimal(std::int64_t value) {
    std::u16string text;
    AppendDecimal(text, value);
    return text;
}

}  // namespace

std::u16string Utf8TextAt(const ConstantPool& pool, std::uint16_t index) {
    return Utf8EntryText(Utf8At(pool, index)).value_or(kTextError);
}

std::u16string ClassNameText(const ConstantPool& pool, std::uint16_t index) {
    // The tag is checked as well as the type because String entries use CONSTANT_U16_info too;
    // without it, a String's value would be shown as a class name.
    const auto* klass = ConstantAs<CONSTANT_U16_info>(pool, index, kTagClass);
    if (!klass) return kTextError;
    return Utf8TextAt(pool, klass->Value());
}

std::u16string AttributeNameText(const ConstantPool& pool, const attribute_info& attribute) {
    return Utf8TextAt(pool, attribute.NameIndex());
}

ClassOverview MakeClassOverview(const CClassFile& klass) {
    const ConstantPool& pool = klass.Pool();
    ClassOverview overview;
    AppendHex(overview.magic, klass.Magic(), 8);
    overview.minor_version = Decimal(klass.MinorVersion());
    overview.major_version = Decimal(klass.MajorVersion());
    overview.constant_pool_count = Decimal(static_cast<std::int64_t>(pool.size()));
    overview.fields_count = Decimal(static_cast<std::int64_t>(klass.Fields().size()));
    overview.methods_count = Decimal(static_cast<std::int64_t>(klass.Methods().size()));
    overview.this_class = ClassNameText(pool, klass.ThisClass());
    // Index 0 is tested first because it is a legal value, the one java/lang/Object has, and a
    // lookup would show it as an error.
    overview.super_class = klass.SuperClass() == 0 ? u"no super class" : ClassNameText(pool, klass.SuperClass());
    overview.access_flags = AccessFlagsText(klass.AccessFlags(), FlagsForm::kOther);
    overview.interfaces_count = Decimal(static_cast<std::int64_t>(klass.Interfaces().size()));
    overview.interfaces.reserve(klass.Interfaces().size());
    for (std::uint16_t index : klass.Interfaces()) overview.interfaces.push_back(ClassNameText(pool, index));
    overview.attributes.reserve(klass.Attributes().size());
    for (const auto& attribute : klass.Attributes()) overview.attributes.push_back(AttributeNameText(pool, *attribute));
    overview.attributes_count = Decimal(static_cast<std::int64_t>(klass.Attributes().size()));
    return overview;
}

}  // namespace vel
