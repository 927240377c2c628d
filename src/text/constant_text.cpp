#include "text/constant_text.h"

#include <bit>
#include <span>
#include <variant>

#include "text/descriptor_text.h"
#include "text/number_format.h"
#include "text/reference_text.h"
#include "text/utf8_text.h"

namespace vel {

namespace {

// The numbers of Integer, Float, Long and Double entries. Long and Double hold their high word
// first.
std::optional<std::uint32_t> Bits32(const cp_info& entry) {
    const auto* number = ExactCast<const CONSTANT_U32_info>(&entry);
    return number ? std::optional(number->Value()) : std::nullopt;
}

std::optional<std::uint64_t> Bits64(const cp_info& entry) {
    const auto* number = ExactCast<const CONSTANT_U32U32_info>(&entry);
    if (!number) return std::nullopt;
    return std::uint64_t{number->First()} << 32 | number->Second();
}

struct IntegerValue { std::uint32_t bits; };
struct FloatValue { std::uint32_t bits; };
struct LongValue { std::uint64_t bits; };
struct DoubleValue { std::uint64_t bits; };

// What a row's value part is made of, found before anything is written: the Utf8 entry whose text
// it shows (a Utf8 entry itself, a Class's name, a String's string, a MethodType's descriptor, a
// Module's or Package's name), a number, or the entries of a reference, NameAndType, method handle
// or dynamic constant.
using RowValue = std::variant<const CONSTANT_Utf8_info*, IntegerValue, FloatValue, LongValue, DoubleValue,
                              MemberRefEntries, NameAndTypeEntries, MethodHandleEntries, DynamicEntries>;

template <typename Entries>
std::optional<RowValue> EntriesValue(std::optional<Entries> entries) {
    return entries ? std::optional<RowValue>(*entries) : std::nullopt;
}

template <typename Value, typename Bits>
std::optional<RowValue> NumberValue(std::optional<Bits> bits) {
    return bits ? std::optional<RowValue>(Value{*bits}) : std::nullopt;
}

std::optional<RowValue> TextValue(const CONSTANT_Utf8_info* utf8) {
    return utf8 ? std::optional<RowValue>(utf8) : std::nullopt;
}

std::optional<RowValue> FindRowValue(const ConstantPool& pool, const cp_info& entry) {
    switch (entry.tag()) {
        case kTagUtf8: return TextValue(ExactCast<const CONSTANT_Utf8_info>(&entry));
        case kTagInteger: return NumberValue<IntegerValue>(Bits32(entry));
        case kTagFloat: return NumberValue<FloatValue>(Bits32(entry));
        case kTagLong: return NumberValue<LongValue>(Bits64(entry));
        case kTagDouble: return NumberValue<DoubleValue>(Bits64(entry));
        case kTagClass:
        case kTagString:
        case kTagMethodType:
        case kTagModule:
        case kTagPackage: return TextValue(Utf8OfFirstValue(&entry, pool));
        case kTagFieldref:
        case kTagMethodref:
        case kTagInterfaceMethodref: return EntriesValue(FindMemberRef(pool, &entry));
        case kTagNameAndType: return EntriesValue(FindNameAndType(pool, &entry));
        case kTagMethodHandle: return EntriesValue(FindMethodHandle(pool, &entry));
        case kTagDynamic:
        case kTagInvokeDynamic: return EntriesValue(FindDynamic(pool, &entry));
        default: return std::nullopt;
    }
}

template <typename... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
// clang before 17 does not deduce aggregate template arguments by itself.
template <typename... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

void AppendRowValue(std::u16string& out, const RowValue& value) {
    std::visit(Overloaded{
                   [&](const CONSTANT_Utf8_info* utf8) { AppendUtf8Text(out, *utf8); },
                   [&](IntegerValue v) {
                       AppendDecimal(out, static_cast<std::int32_t>(v.bits));
                       out += u" (";
                       AppendHex(out, v.bits, 8);
                       out += u')';
                   },
                   [&](FloatValue v) { AppendJavaFloat(out, std::bit_cast<float>(v.bits)); },
                   [&](LongValue v) {
                       AppendDecimal(out, static_cast<std::int64_t>(v.bits));
                       out += u" (";
                       AppendHex(out, v.bits, 16);
                       out += u')';
                   },
                   [&](DoubleValue v) { AppendJavaDouble(out, std::bit_cast<double>(v.bits)); },
                   [&](const MemberRefEntries& member) { AppendMemberRefText(out, member); },
                   [&](const NameAndTypeEntries& name_and_type) { AppendNameAndTypeText(out, name_and_type); },
                   [&](const MethodHandleEntries& handle) { AppendMethodHandleText(out, handle); },
                   [&](const DynamicEntries& dynamic) { AppendDynamicText(out, dynamic); },
               },
               value);
}

void AppendQuoted(std::u16string& out, const CONSTANT_Utf8_info& utf8) {
    out += u'"';
    AppendUtf8Text(out, utf8);
    out += u'"';
}

// A name with its slashes turned into dots.
void AppendDottedName(std::u16string& out, const CONSTANT_Utf8_info& name) {
    std::size_t start = out.size();
    AppendUtf8Text(out, name);
    SlashesToDots(std::span<char16_t>(out).subspan(start));
}

// A Class entry's name read as a descriptor with an empty prefix and name, so that an array class
// reads as its element type with "[]"; an ordinary class name is no descriptor and reads dotted.
void AppendClassValue(std::u16string& out, const CONSTANT_Utf8_info& name) {
    if (!AppendDeclaration(out, u"", name.String(), [](std::u16string&) {})) AppendDottedName(out, name);
}

// 'int java.lang.Integer.MAX_VALUE': the reference's descriptor declared with the dotted class
// name, ".", and the member name as its name.
bool AppendMemberValue(std::u16string& out, const MemberRefEntries& member) {
    return AppendDeclaration(out, u"", member.name_and_type.descriptor->String(), [&](std::u16string& name) {
        AppendDottedName(name, *member.class_name);
        name += u'.';
        AppendUtf8Text(name, *member.name_and_type.name);
    });
}

// 'REF_invokeStatic java.lang.String java.lang.String.valueOf(int)': the kind's name, then the
// member as above. False, with nothing appended, when the member's descriptor is malformed.
bool AppendMethodHandleValue(std::u16string& out, const MethodHandleEntries& handle) {
    std::size_t start = out.size();
    AppendReferenceKindName(out, handle.kind);
    out += u' ';
    if (AppendMemberValue(out, handle.reference)) return true;
    out.resize(start);
    return false;
}

// 'java.lang.String concat(int) [bootstrap 5]': the descriptor declared with the name, then the
// position of the bootstrap method.
bool AppendDynamicValue(std::u16string& out, const DynamicEntries& dynamic) {
    const NameAndTypeEntries& name_and_type = dynamic.name_and_type;
    if (!AppendDeclaration(out, u"", name_and_type.descriptor->String(),
                           [&](std::u16string& name) { AppendUtf8Text(name, *name_and_type.name); })) {
        return false;
    }
    out += u" [bootstrap ";
    AppendDecimal(out, dynamic.bootstrap);
    out += u']';
    return true;
}

void AppendRow(std::u16string& out, std::optional<std::size_t> row_index, const cp_info& entry,
               ConstantRowFormat format, const RowValue& value) {
    if (row_index) {
        if (format.hex_index) AppendHex(out, *row_index, 4);
        else AppendPaddedDecimal(out, *row_index, 4);
        out += u": ";
    }
    if (format.with_kind) {
        out += FindConstantTagName(entry.tag())->display_name;
        out += u" : ";
    }
    AppendRowValue(out, value);
}

}  // namespace

bool AppendConstantRowText(std::u16string& out, const ConstantPool& pool, std::optional<std::size_t> row_index,
                           const cp_info* entry, ConstantRowFormat format) {
    auto value = entry ? FindRowValue(pool, *entry) : std::nullopt;
    if (!value) return false;
    AppendRow(out, row_index, *entry, format, *value);
    return true;
}

bool ConstantRowText(const ConstantPool& pool, std::u16string& row, std::optional<std::size_t> row_index,
                     const cp_info* entry, ConstantRowFormat format) {
    auto value = entry ? FindRowValue(pool, *entry) : std::nullopt;
    if (!value) return false;
    row.clear();
    AppendRow(row, row_index, *entry, format, *value);
    return true;
}

std::optional<std::u16string> ConstantEntryText(const ConstantPool& pool, std::size_t index, bool with_kind) {
    std::u16string text;
    if (!ConstantRowText(pool, text, std::nullopt, ConstantAt(pool, index), {.with_kind = with_kind})) return std::nullopt;
    return text;
}

bool AppendConstantValueText(std::u16string& out, const ConstantPool& pool, std::size_t index) {
    const cp_info* entry = ConstantAt(pool, index);
    if (!entry) return false;
    auto value = FindRowValue(pool, *entry);
    if (!value) return false;
    switch (entry->tag()) {
        case kTagUtf8:
        case kTagString: AppendQuoted(out, *std::get<const CONSTANT_Utf8_info*>(*value)); return true;
        case kTagClass: AppendClassValue(out, *std::get<const CONSTANT_Utf8_info*>(*value)); return true;
        case kTagInteger: AppendDecimal(out, static_cast<std::int32_t>(std::get<IntegerValue>(*value).bits)); return true;
        case kTagLong: AppendDecimal(out, static_cast<std::int64_t>(std::get<LongValue>(*value).bits)); return true;
        case kTagFloat:
        case kTagDouble: AppendRowValue(out, *value); return true;
        case kTagFieldref:
        case kTagMethodref:
        case kTagInterfaceMethodref: return AppendMemberValue(out, std::get<MemberRefEntries>(*value));
        case kTagMethodType: AppendUtf8Text(out, *std::get<const CONSTANT_Utf8_info*>(*value)); return true;
        case kTagMethodHandle: return AppendMethodHandleValue(out, std::get<MethodHandleEntries>(*value));
        case kTagDynamic:
        case kTagInvokeDynamic: return AppendDynamicValue(out, std::get<DynamicEntries>(*value));
        default: return false;
    }
}

std::optional<std::u16string> ConstantValueText(const ConstantPool& pool, std::size_t index) {
    std::u16string text;
    if (!AppendConstantValueText(text, pool, index)) return std::nullopt;
    return text;
}

}  // namespace vel
