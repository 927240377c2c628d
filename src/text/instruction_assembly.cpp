/*
 * Turns typed listing text into bytecode, one instruction a line, and adds constants that the pool
 * lacks. AssembleInstructions feeds trimmed lines to one LineAssembler, which looks up the
 * mnemonic, picks an operand reader from the opcode's row and collects the bytes; constants go
 * through one PoolAccess. The bytes of earlier lines fix where the next instruction stands, which
 * branch distances and switch padding depend on. The first line that fails ends the run: the pool
 * goes back to its starting size, the bytes are dropped and the error names the line.
 */
#include "text/instruction_assembly.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <optional>
#include <span>
#include <unordered_map>

#include "base/modified_utf8.h"
#include "base/number_parse.h"
#include "bytecode/instruction_length.h"
#include "bytecode/opcode_table.h"
#include "text/constant_text.h"
#include "text/descriptor_text.h"
#include "text/number_format.h"
#include "text/reference_text.h"
#include "text/utf8_text.h"

namespace vel {

namespace {

// Opcodes whose operands are read by rules of their own.
constexpr std::uint8_t kOpLdc = 0x12;
constexpr std::uint8_t kOpLdcW = 0x13;
constexpr std::uint8_t kOpLdc2W = 0x14;
constexpr std::uint8_t kOpJsr = 0xA8;
constexpr std::uint8_t kOpGetStatic = 0xB2;
constexpr std::uint8_t kOpPutField = 0xB5;
constexpr std::uint8_t kOpInvokeVirtual = 0xB6;
constexpr std::uint8_t kOpInvokeStatic = 0xB8;
constexpr std::uint8_t kOpInvokeInterface = 0xB9;
constexpr std::uint8_t kOpInvokeDynamic = 0xBA;
constexpr std::uint8_t kOpNewArray = 0xBC;
constexpr std::uint8_t kOpMultiANewArray = 0xC5;
constexpr std::uint8_t kOpJsrW = 0xC9;

// newarray's type codes, from 4 (boolean) to 11 (long).
constexpr std::array<std::u16string_view, 8> kArrayTypes = {u"boolean", u"char",  u"float", u"double",
                                                            u"byte",    u"short", u"int",   u"long"};

// Pairs the name of a primitive type in Java source with its descriptor character.
struct PrimitiveType {
    std::u16string_view java;
    char16_t descriptor;
};
// void is listed because a return type may be void; DescriptorOfJavaType refuses it elsewhere.
constexpr std::array<PrimitiveType, 9> kPrimitiveTypes = {{{u"boolean", u'Z'},
                                                          {u"byte", u'B'},
                                                          {u"char", u'C'},
                                                          {u"short", u'S'},
                                                          {u"int", u'I'},
                                                          {u"long", u'J'},
                                                          {u"float", u'F'},
                                                          {u"double", u'D'},
                                                          {u"void", u'V'}}};

std::u16string Quoted(std::u16string_view text) { return u"'" + std::u16string(text) + u"'"; }

// The carriage return counts as blank so that lines ending in "\r\n" read like lines ending in
// "\n". The line feed is absent because AssembleInstructions has already split the text at it.
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r'; }

std::u16string_view Trim(std::u16string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// Splits off the first word; `rest` is what follows it, trimmed.
std::u16string_view FirstWord(std::u16string_view text, std::u16string_view& rest) {
    std::size_t end = 0;
    while (end < text.size() && !IsBlank(text[end])) ++end;
    // `text` is a view passed by value, so a caller may give one variable for both arguments, as
    // Assemble does after "wide". When there is no blank, `rest` becomes empty.
    rest = Trim(text.substr(end));
    return text.substr(0, end);
}

bool StartsWith(std::u16string_view text, std::u16string_view prefix) { return text.substr(0, prefix.size()) == prefix; }
bool EndsWith(std::u16string_view text, std::u16string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// The mnemonics of the opcode table (but wide, which prefixes another), for lookup by text.
const std::unordered_map<std::u16string_view, std::uint8_t>& Mnemonics() {
    // Built on the first call and kept for the rest of the program. The keys are views of the
    // mnemonics in kOpcodeTable, not copies.
    static const std::unordered_map<std::u16string_view, std::uint8_t> table = [] {
        std::unordered_map<std::u16string_view, std::uint8_t> map;
        for (std::size_t opcode = 0; opcode < kOpcodeTable.size(); ++opcode) {
            const OpcodeInfo& row = kOpcodeTable[opcode];
            // Rows without a mnemonic are left out. Should two rows share a mnemonic, emplace
            // keeps the lower opcode.
            if (!row.mnemonic.empty() && opcode != kOpWide) map.emplace(row.mnemonic, static_cast<std::uint8_t>(opcode));
        }
        return map;
    }();
    return table;
}

// A Java type as the listing writes it ("java.lang.String[]", "int") as a descriptor; none when
// it is empty or, but for the return type, void.
std::optional<std::u16string> DescriptorOfJavaType(std::u16string_view type, bool may_be_void) {
    type = Trim(type);
    std::u16string dimensions;
    // Takes one pair of brackets off the end per round and puts one "[" in front: "int[][]" leaves
    // "int" with "[[" and becomes "[[I". Trimming in between allows blanks before a pair.
    while (EndsWith(type, u"[]")) {
        dimensions += u'[';
        type = Trim(type.substr(0, type.size() - 2));
    }
    if (type.empty()) return std::nullopt;
    for (const PrimitiveType& primitive : kPrimitiveTypes) {
        if (type != primitive.java) continue;
        // void has no arrays, so it is refused with dimensions even as a return type.
        if (primitive.descriptor == u'V' && (!may_be_void || !dimensions.empty())) return std::nullopt;
        return dimensions + primitive.descriptor;
    }
    // A word that names no primitive is taken as a class: "java.lang.String[]" becomes
    // "[Ljava/lang/String;".
    std::u16string name(type);
    std::replace(name.begin(), name.end(), u'.', u'/');
    return dimensions + u'L' + name + u';';
}

// A class operand as a Class entry's name: "java/lang/String", "java.lang.String",
// "java.lang.String[]" or "[Ljava/lang/String;".
std::optional<std::u16string> ClassNameOf(std::u16string_view text) {
    if (text.empty()) return std::nullopt;
    // A Class entry names an array by its descriptor but a plain class by its bare internal name,
    // without "L" and ";". So "java.lang.String[]" takes the descriptor path and
    // "java.lang.String" becomes "java/lang/String".
    if (EndsWith(text, u"[]")) return DescriptorOfJavaType(text, false);
    std::u16string name(text);
    std::replace(name.begin(), name.end(), u'.', u'/');
    return name;
}

bool IsDescriptor(std::u16string_view text, bool method) {
    // The test for empty text must come first, as front() needs a character. A leading "(" has to
    // agree with `method`, so a field descriptor is refused where a method is expected and the
    // other way round.
    return !text.empty() && (text.front() == u'(') == method && DescriptorTextLength(text).has_value();
}

// The argument slots a method descriptor's parameters take (long and double two each); none for a
// malformed descriptor.
std::optional<std::size_t> ArgumentSlots(std::u16string_view descriptor) {
    // Walks the parameters from after "(" to ")": "(I[JD)V" gives 1 for the int, 1 for the array
    // and 2 for the double, 4 in all.
    if (!IsDescriptor(descriptor, true)) return std::nullopt;
    std::size_t slots = 0;
    std::size_t i = 1;
    while (i < descriptor.size() && descriptor[i] != u')') {
        bool array = false;  // an array is one reference, whatever its elements
        for (; i < descriptor.size() && descriptor[i] == u'['; ++i) array = true;
        // A "[" with no type after it has no element to read.
        if (i >= descriptor.size()) return std::nullopt;
        const char16_t type = descriptor[i];
        // Jumps to the ";" so that the letters of the class name are not counted as types.
        if (type == u'L' && (i = descriptor.find(u';', i)) == std::u16string_view::npos) return std::nullopt;
        slots += !array && (type == u'J' || type == u'D') ? 2 : 1;
        ++i;
    }
    return slots;
}

// A member reference's three names, each as Utf8 text.
struct MemberNames {
    std::u16string owner;
    std::u16string name;
    std::u16string descriptor;
};

// "owner.name" split at its last dot (a member name has none), the owner in internal form.
std::optional<MemberNames> SplitQualifiedName(std::u16string_view qualified) {
    const std::size_t dot = qualified.rfind(u'.');
    // Refuses a name with no dot, and one whose dot stands first or last, since the owner or the
    // member name would be empty.
    if (dot == std::u16string_view::npos || dot == 0 || dot + 1 == qualified.size()) return std::nullopt;
    std::u16string owner(qualified.substr(0, dot));
    std::replace(owner.begin(), owner.end(), u'.', u'/');
    // The descriptor stays empty here; MethodNamesOf and FieldNamesOf fill it in.
    // "java.lang.System.out" and "java/lang/System.out" both give "java/lang/System" and "out".
    return MemberNames{std::move(owner), std::u16string(qualified.substr(dot + 1)), {}};
}

// "java/io/PrintStream.println(Ljava/lang/String;)V" or "void java.io.PrintStream.println(java.lang.String)".
std::optional<MemberNames> MethodNamesOf(std::u16string_view text) {
    const std::size_t open = text.find(u'(');
    if (open == std::u16string_view::npos) return std::nullopt;
    // A blank before the "(" tells the two forms apart: the Java form has a return type in front,
    // the internal form has its return type at the end.
    const std::size_t blank = text.substr(0, open).find(u' ');
    if (blank == std::u16string_view::npos) {
        auto names = SplitQualifiedName(text.substr(0, open));
        if (!names || !IsDescriptor(text.substr(open), true)) return std::nullopt;
        names->descriptor = text.substr(open);
        return names;
    }
    // Besides refusing trailing text, this ensures that a ")" follows the "(", so the length
    // computed for the parameters below cannot fall under 0.
    if (text.back() != u')') return std::nullopt;
    auto names = SplitQualifiedName(Trim(text.substr(blank + 1, open - blank - 1)));
    auto result = DescriptorOfJavaType(text.substr(0, blank), true);
    if (!names || !result) return std::nullopt;
    // Builds the descriptor from the parts: "void a.B.c(int, long)" gives "(", then "I" and "J",
    // then ")V".
    names->descriptor = u"(";
    std::u16string_view parameters = Trim(text.substr(open + 1, text.size() - open - 2));
    while (!parameters.empty()) {
        const std::size_t comma = parameters.find(u',');
        auto parameter = DescriptorOfJavaType(parameters.substr(0, comma), false);
        // An empty item between two commas ends here too, because DescriptorOfJavaType refuses
        // empty text.
        if (!parameter) return std::nullopt;
        names->descriptor += *parameter;
        parameters = comma == std::u16string_view::npos ? std::u16string_view() : Trim(parameters.substr(comma + 1));
    }
    names->descriptor += u")" + *result;
    return names;
}

// "java/lang/System.out Ljava/io/PrintStream;" or "java.io.PrintStream java.lang.System.out".
std::optional<MemberNames> FieldNamesOf(std::u16string_view text) {
    std::u16string_view second;
    std::u16string_view first = FirstWord(text, second);
    // The second word decides the form. If it is a field descriptor, the first word is the
    // qualified name; otherwise the first word is the Java type and the second is the name.
    if (IsDescriptor(second, false)) {
        auto names = SplitQualifiedName(first);
        if (names) names->descriptor = second;
        return names;
    }
    auto names = SplitQualifiedName(second);
    auto type = DescriptorOfJavaType(first, false);
    if (!names || !type) return std::nullopt;
    names->descriptor = *type;
    return names;
}

// A number operand with its type: what ldc, ldc_w and ldc2_w load when no pool entry shows the
// same text.
struct NumberConstant {
    std::uint8_t tag;
    // The raw bits of the value. Integers and floats use the low 32 bits with zeros above, so that
    // they compare equal to the 32-bit value of a pool entry.
    std::uint64_t bits;
};

// A type suffix decides before anything else: "7L" is a long, "1.5f" a float, "1.5d" a double. If
// what precedes the suffix is no number, the whole text is none, and NewLoadable goes on to read
// it as a class or method type.
std::optional<NumberConstant> NumberOf(std::u16string_view text, bool two_slots) {
    if (text.empty()) return std::nullopt;
    const char16_t suffix = text.back();
    const std::u16string_view body = text.substr(0, text.size() - 1);
    if (suffix == u'L' || suffix == u'l') {
        if (auto value = ParseInt64(body)) return NumberConstant{kTagLong, static_cast<std::uint64_t>(*value)};
        return std::nullopt;
    }
    if (suffix == u'f' || suffix == u'F') {
        if (auto value = ParseFloat(body)) return NumberConstant{kTagFloat, std::bit_cast<std::uint32_t>(*value)};
        return std::nullopt;
    }
    if (suffix == u'd' || suffix == u'D') {
        if (auto value = ParseDouble(body)) return NumberConstant{kTagDouble, std::bit_cast<std::uint64_t>(*value)};
        return std::nullopt;
    }
    // Without a suffix, whole numbers are tried first: for ldc2_w "7" is a long and "1.5" a
    // double.
    if (two_slots) {
        if (auto value = ParseInt64(text)) return NumberConstant{kTagLong, static_cast<std::uint64_t>(*value)};
        if (auto value = ParseDouble(text)) return NumberConstant{kTagDouble, std::bit_cast<std::uint64_t>(*value)};
        return std::nullopt;
    }
    // The cast to 32 bits unsigned comes before the widening, so -1 is held as 0x00000000FFFFFFFF.
    // Widening it with its sign would fill the upper half, and Number would then find no entry
    // equal to it.
    if (auto value = ParseInt32(text)) return NumberConstant{kTagInteger, static_cast<std::uint32_t>(*value)};
    if (auto value = ParseFloat(text)) return NumberConstant{kTagFloat, std::bit_cast<std::uint32_t>(*value)};
    return std::nullopt;
}

// The tags an instruction with a constant operand may name, in the order in which a text is
// looked for among them.
std::span<const std::uint8_t> ConstantTags(std::uint8_t opcode) {
    // The arrays are static because the returned span points into them after the call has ended.
    static constexpr std::uint8_t kLoadable[] = {kTagInteger, kTagFloat,      kTagString, kTagClass,
                                                 kTagMethodType, kTagMethodHandle, kTagDynamic};
    static constexpr std::uint8_t kWide[] = {kTagLong, kTagDouble};
    static constexpr std::uint8_t kField[] = {kTagFieldref};
    static constexpr std::uint8_t kVirtual[] = {kTagMethodref};
    static constexpr std::uint8_t kMethod[] = {kTagMethodref, kTagInterfaceMethodref};
    static constexpr std::uint8_t kInterface[] = {kTagInterfaceMethodref};
    static constexpr std::uint8_t kDynamic[] = {kTagInvokeDynamic};
    static constexpr std::uint8_t kClass[] = {kTagClass};
    if (opcode == kOpLdc || opcode == kOpLdcW) return kLoadable;
    if (opcode == kOpLdc2W) return kWide;
    // The range 0xB2 to 0xB5 holds getstatic, putstatic, getfield and putfield.
    if (opcode >= kOpGetStatic && opcode <= kOpPutField) return kField;
    if (opcode == kOpInvokeVirtual) return kVirtual;
    if (opcode == kOpInvokeInterface) return kInterface;
    // Leaves invokespecial (0xB7) and invokestatic (0xB8), which may name a method of a class or
    // of an interface.
    if (opcode > kOpInvokeVirtual && opcode <= kOpInvokeStatic) return kMethod;
    if (opcode == kOpInvokeDynamic) return kDynamic;
    return kClass;  // new, anewarray, checkcast, instanceof, multianewarray
}

// The constant pool as the assembler sees it: lookups by the text the listing shows and by value,
// and additions that are taken back on an error.
class PoolAccess {
public:
    // Notes the pool's size before anything is added, which is the size TakeBack returns to. One
    // object therefore has to serve a whole run.
    PoolAccess(ConstantPool& pool, CLogger* logger) : pool_(pool), logger_(logger), size_before_(pool.size()) {}

    std::size_t Added() const { return added_; }
    // Additions go to the end of the pool, so shrinking it removes them and leaves earlier entries
    // and their indices alone. The text maps are not reset and may still hold removed indices, so
    // no lookup may follow; AssembleInstructions returns right after.
    void TakeBack() {
        pool_.resize(size_before_);
        added_ = 0;
    }

    // The first entry with one of `tags` whose operand text is `text`; 0 when none.
    std::uint16_t FindByText(std::span<const std::uint8_t> tags, std::u16string_view text) {
        std::uint16_t found = 0;
        for (std::uint8_t tag : tags) {
            const auto& map = TextsOf(tag);
            auto it = map.find(std::u16string(text));
            // Across the tags the lowest index wins, not the first tag: if a Float at 4 and an
            // Integer at 9 show the same text, the result is 4. An index of 0 can mean "none"
            // because the pool's entries start at 1.
            if (it != map.end() && (found == 0 || it->second < found)) found = it->second;
        }
        return found;
    }

    std::uint16_t Utf8(std::string_view bytes) {
        // Looks for equal bytes before adding, so a name used twice shares one entry. The bound of
        // 0xFFFF keeps the index within the u16 it is returned in.
        for (std::size_t i = 1; i < pool_.size() && i <= 0xFFFF; ++i) {
            const auto* utf8 = Utf8At(pool_, i);
            if (utf8 && utf8->String() == bytes) return static_cast<std::uint16_t>(i);
        }
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
        return Append(std::make_unique<CONSTANT_Utf8_info>(logger_, std::span<const std::uint8_t>(data, bytes.size())));
    }
    // Pool entries hold modified UTF-8, so text is converted before it is compared or stored.
    std::uint16_t Utf8(std::u16string_view text) { return Utf8(Utf16ToModifiedUtf8(text)); }

    // An entry of one or two u16 values (0 for none), found or appended.
    std::uint16_t Entry(std::uint8_t tag, std::uint16_t first, std::optional<std::uint16_t> second = std::nullopt) {
        // Passes a failure on: an index of 0 means that the entry it should refer to could not be
        // added. That lets calls be nested, as in Class, without a test at each level.
        if (first == 0 || (second && *second == 0)) return 0;
        for (std::size_t i = 1; i < pool_.size() && i <= 0xFFFF; ++i) {
            // Slots without an entry are skipped before the tag is read.
            if (!pool_[i] || pool_[i]->tag() != tag) continue;
            if (second) {
                const auto* pair = ExactCast<const CONSTANT_U16U16_info>(pool_[i].get());
                if (pair && pair->First() == first && pair->Second() == *second) return static_cast<std::uint16_t>(i);
            } else if (const auto* one = ExactCast<const CONSTANT_U16_info>(pool_[i].get()); one && one->Value() == first) {
                return static_cast<std::uint16_t>(i);
            }
        }
        if (second) return Append(std::make_unique<CONSTANT_U16U16_info>(logger_, tag, first, *second));
        return Append(std::make_unique<CONSTANT_U16_info>(logger_, tag, first));
    }

    // Compares bits, not values, so 0.0 and -0.0 stay separate constants and a NaN matches an
    // entry with the same bits.
    std::uint16_t Number(const NumberConstant& number) {
        const bool wide = TakesTwoSlots(number.tag);
        for (std::size_t i = 1; i < pool_.size() && i <= 0xFFFF; ++i) {
            if (!pool_[i] || pool_[i]->tag() != number.tag) continue;
            if (const auto* one = ExactCast<const CONSTANT_U32_info>(pool_[i].get()); one && !wide && one->Value() == number.bits) {
                return static_cast<std::uint16_t>(i);
            }
            const auto* two = ExactCast<const CONSTANT_U32U32_info>(pool_[i].get());
            // The first word is the high half: the long 7 is stored as 0 and 7, the double 1.0 as
            // 0x3FF00000 and 0.
            if (two && wide && (std::uint64_t{two->First()} << 32 | two->Second()) == number.bits) {
                return static_cast<std::uint16_t>(i);
            }
        }
        if (wide) {
            return Append(std::make_unique<CONSTANT_U32U32_info>(logger_, number.tag,
                                                                 static_cast<std::uint32_t>(number.bits >> 32),
                                                                 static_cast<std::uint32_t>(number.bits)));
        }
        return Append(std::make_unique<CONSTANT_U32_info>(logger_, number.tag, static_cast<std::uint32_t>(number.bits)));
    }

    std::uint16_t Class(std::u16string_view name) { return Entry(kTagClass, Utf8(name)); }

    // Works from the bottom up, since an entry can refer only to indices that are known: the Utf8
    // texts, then NameAndType and Class, then the reference itself. C++ does not fix which of the
    // two Utf8 calls runs first, so their order in the pool must not be relied on.
    std::uint16_t Member(std::uint8_t tag, const MemberNames& names) {
        const std::uint16_t name_and_type = Entry(kTagNameAndType, Utf8(names.name), Utf8(names.descriptor));
        return Entry(tag, Class(names.owner), name_and_type);
    }

    const ConstantPool& Pool() const { return pool_; }

private:
    // New entries are added here and nowhere else in the class, which keeps the count right. It
    // counts entries, not slots: a long adds one.
    std::uint16_t Append(std::unique_ptr<cp_info> entry) {
        const std::uint16_t index = AppendConstant(pool_, std::move(entry));
        if (index != 0) ++added_;
        return index;
    }

    const std::unordered_map<std::u16string, std::uint16_t>& TextsOf(std::uint8_t tag) {
        // Made at the first request for a tag and not updated later. Constants added after that
        // are missing from the map, yet the searches by value in Utf8, Entry and Number find them,
        // so the same new constant on two lines is added once.
        auto& map = texts_[tag];
        if (!map) {
            // Marks the tag as read even if no entry has it, so that the pool is not scanned again
            // for every line.
            map.emplace();
            std::u16string text;
            for (std::size_t i = 1; i < pool_.size() && i <= 0xFFFF; ++i) {
                if (!pool_[i] || pool_[i]->tag() != tag) continue;
                text.clear();
                // Operands are read trimmed; an array class's text ends in a blank.
                if (AppendConstantValueText(text, pool_, i)) map->emplace(Trim(text), static_cast<std::uint16_t>(i));
            }
        }
        return *map;
    }

    ConstantPool& pool_;
    CLogger* logger_;
    const std::size_t size_before_;
    std::size_t added_ = 0;
    // The operand texts of the entries of each tag, made when first asked for.
    std::array<std::optional<std::unordered_map<std::u16string, std::uint16_t>>, 256> texts_;
};

// Reads one line after another, each into the bytes of one instruction.
class LineAssembler {
public:
    // `offset` is where the first instruction of the text will stand in the method's code.
    LineAssembler(PoolAccess& pool, std::size_t offset) : pool_(pool), offset_(offset) {}

    // Appends the instruction of `line` to `out`; false, with the reason in Error(), when the line
    // cannot be read.
    bool Assemble(std::u16string_view line, std::vector<std::uint8_t>& out) {
        // For example, with an offset of 0x20 and 5 bytes already assembled the instruction stands
        // at 0x25. `out` must therefore hold the bytes of this run and nothing else.
        position_ = offset_ + out.size();
        bytes_.clear();
        std::u16string_view operands;
        std::u16string_view mnemonic = FirstWord(line, operands);
        bool wide = false;
        if (mnemonic == u"wide") {
            wide = true;
            mnemonic = FirstWord(operands, operands);
        }
        auto found = Mnemonics().find(mnemonic);
        if (found == Mnemonics().end()) return Fail(u"unknown mnemonic " + Quoted(mnemonic));
        const std::uint8_t opcode = found->second;
        if (wide && !CanBeWidened(opcode)) return Fail(u"wide cannot precede " + Quoted(mnemonic));
        // The operand readers write to bytes_, which is copied to `out` after they succeed, so a
        // line that fails halfway leaves no bytes there.
        if (!Operands(opcode, wide, operands)) return false;
        out.insert(out.end(), bytes_.begin(), bytes_.end());
        return true;
    }

    const std::u16string& Error() const { return error_; }

private:
    // Returns false so that a reader can record the reason and give up in one statement. Readers
    // that return an optional or an index call it and return their own empty value.
    bool Fail(std::u16string reason) {
        error_ = std::move(reason);
        return false;
    }

    void U1(std::uint8_t value) { bytes_.push_back(value); }
    // High byte first, as class files store numbers: 0x1234 is written as 12 34.
    void U2(std::uint16_t value) {
        U1(static_cast<std::uint8_t>(value >> 8));
        U1(static_cast<std::uint8_t>(value));
    }
    // Callers cast signed values to unsigned, which keeps the two's complement bits: a distance of
    // -2 is written as FF FF FF FE.
    void U4(std::uint32_t value) {
        U2(static_cast<std::uint16_t>(value >> 16));
        U2(static_cast<std::uint16_t>(value));
    }

    // Checks whether operands are present at all, so the readers below can count on text that is
    // not empty. The two switches and iinc are taken out first because they have layouts of their
    // own; the rest is chosen by the operand kinds of the row.
    bool Operands(std::uint8_t opcode, bool wide, std::u16string_view text) {
        const OpcodeInfo& row = OpcodeRow(opcode);
        const std::u16string_view mnemonic = row.mnemonic;
        if (row.length == 1) {
            if (!text.empty()) return Fail(Quoted(mnemonic) + u" takes no operand");
            U1(opcode);
            return true;
        }
        if (text.empty()) return Fail(Quoted(mnemonic) + u" needs an operand");
        if (opcode == kOpTableSwitch) return TableSwitch(text);
        if (opcode == kOpLookupSwitch) return LookupSwitch(text);
        if (opcode == kOpIinc) return Iinc(wide, text);
        switch (row.operand_kinds) {
            case kOperandSignedByte: return Immediate(opcode, text, std::numeric_limits<std::int8_t>::min(), 0x7F);
            case kOperandSignedShort: return Immediate(opcode, text, std::numeric_limits<std::int16_t>::min(), 0x7FFF);
            case kOperandLocal8: return Local(opcode, wide, text);
            case kOperandArrayType: return NewArray(text);
            case kOperandBranch16:
            case kOperandBranch32: return Branch(opcode, text);
            case kOperandConstant8:
            case kOperandConstant16: return ConstantInstruction(opcode, text);
            case kOperandConstant16 | kOperandCount: return ConstantAndCount(opcode, text);
            default: return Fail(u"cannot read the operands of " + Quoted(mnemonic));
        }
    }

    bool Immediate(std::uint8_t opcode, std::u16string_view text, std::int32_t min, std::int32_t max) {
        std::optional<std::int32_t> value = ParseInt32(text);
        if (!value || *value < min || *value > max) {
            std::u16string range;
            AppendDecimal(range, min);
            range += u" to ";
            AppendDecimal(range, max);
            return Fail(Quoted(OpcodeRow(opcode).mnemonic) + u" takes a number from " + range + u", not " + Quoted(text));
        }
        U1(opcode);
        // The upper limit also tells the width: 0x7F means one byte, 0x7FFF two. "bipush -1" gives
        // 10 FF and "sipush 300" gives 11 01 2C.
        if (max > 0x7F) U2(static_cast<std::uint16_t>(*value));
        else U1(static_cast<std::uint8_t>(*value));
        return true;
    }

    // "local.0A" (hexadecimal, as the listing writes it) or "10".
    std::optional<std::uint16_t> LocalIndex(std::u16string_view text) {
        // The prefix changes the base: "local.10" is variable 16, "10" is variable 10.
        std::optional<std::uint64_t> value = StartsWith(text, u"local.") ? ParseHexDigits(text.substr(6), 0xFFFF)
                                                                         : ParseUnsignedDecimal(text, 0xFFFF);
        if (!value) {
            Fail(u"a local variable is written local. and its number in hexadecimal (local.03) or as a decimal number, "
                 u"not " + Quoted(text));
            return std::nullopt;
        }
        return static_cast<std::uint16_t>(*value);
    }

    bool Local(std::uint8_t opcode, bool wide, std::u16string_view text) {
        std::optional<std::uint16_t> index = LocalIndex(text);
        if (!index) return false;
        // An index above 0xFF does not fit the one-byte operand, so wide is put in front even when
        // it was not typed: "iload local.0100" gives C4 15 01 00. A typed wide is kept for small
        // indices too.
        if (wide || *index > 0xFF) {
            U1(kOpWide);
            U1(opcode);
            U2(*index);
        } else {
            U1(opcode);
            U1(static_cast<std::uint8_t>(*index));
        }
        return true;
    }

    bool Iinc(bool wide, std::u16string_view text) {
        // The listing puts a comma between the two; typed, a blank does as well.
        std::size_t comma = text.find(u',');
        if (comma == std::u16string_view::npos) comma = text.find(u' ');
        if (comma == std::u16string_view::npos) return Fail(u"'iinc' takes a local variable and an increment: iinc local.01, -1");
        std::optional<std::uint16_t> index = LocalIndex(Trim(text.substr(0, comma)));
        if (!index) return false;
        std::optional<std::int32_t> increment = ParseInt32(Trim(text.substr(comma + 1)));
        if (!increment || *increment < -0x8000 || *increment > 0x7FFF) {
            return Fail(u"the increment of 'iinc' is a number from -32768 to 32767, not " + Quoted(Trim(text.substr(comma + 1))));
        }
        // Either number can force the wide form, which then widens both: "local.01, -1" gives 84
        // 01 FF, but "local.01, 200" gives C4 84 00 01 00 C8.
        if (wide || *index > 0xFF || *increment < -0x80 || *increment > 0x7F) {
            U1(kOpWide);
            U1(kOpIinc);
            U2(*index);
            U2(static_cast<std::uint16_t>(*increment));
        } else {
            U1(kOpIinc);
            U1(static_cast<std::uint8_t>(*index));
            U1(static_cast<std::uint8_t>(*increment));
        }
        return true;
    }

    bool NewArray(std::u16string_view text) {
        const std::u16string_view type = StartsWith(text, u"atype:") ? text.substr(6) : text;
        auto it = std::find(kArrayTypes.begin(), kArrayTypes.end(), type);
        if (it == kArrayTypes.end()) return Fail(u"'newarray' takes a primitive type (int, atype:int), not " + Quoted(text));
        U1(kOpNewArray);
        // The position in kArrayTypes plus 4 is the code, so the order of that table matters: int
        // stands at 6 and gives 10, written as BC 0A.
        U1(static_cast<std::uint8_t>(4 + (it - kArrayTypes.begin())));
        return true;
    }

    // "pos.00000039": an offset of the code as it is, in hexadecimal.
    std::optional<std::int64_t> Target(std::u16string_view text) {
        text = Trim(text);
        std::optional<std::uint64_t> target =
            StartsWith(text, u"pos.") ? ParseHexDigits(text.substr(4), 0xFFFFFFFF) : std::nullopt;
        if (!target) {
            Fail(u"a branch target is written pos. and its offset in hexadecimal (pos.00000039), not " + Quoted(text));
            return std::nullopt;
        }
        // A signed 64-bit value holds any 32-bit offset and lets Distance go below zero for a jump
        // backwards.
        return static_cast<std::int64_t>(*target);
    }

    // The branch offset from where the instruction will stand to `target`.
    std::int64_t Distance(std::int64_t target) const { return target - static_cast<std::int64_t>(position_); }

    // Distances count from the branch's own opcode: at 0x10, "goto pos.00000039" has a distance of
    // 0x29 and gives A7 00 29.
    bool Branch(std::uint8_t opcode, std::u16string_view text) {
        std::optional<std::int64_t> target = Target(text);
        if (!target) return false;
        const std::int64_t distance = Distance(*target);
        const bool fits16 = distance >= std::numeric_limits<std::int16_t>::min() && distance <= 0x7FFF;
        if (OpcodeRow(opcode).operand_kinds == kOperandBranch16 && !fits16) {
            // A conditional branch has no form with a 32-bit offset, so a target out of reach is
            // an error instead of a longer jump.
            if (opcode != kOpGoto && opcode != kOpJsr) {
                return Fail(Quoted(OpcodeRow(opcode).mnemonic) + u" cannot reach " + std::u16string(Trim(text)) +
                            u": a conditional branch reaches 32,767 bytes either way");
            }
            opcode = opcode == kOpGoto ? kOpGotoW : kOpJsrW;  // the same jump with a 32-bit offset
        }
        U1(opcode);
        // Looks the row up again because the opcode may have just become goto_w or jsr_w. Such a
        // jump takes 5 bytes instead of 3, and the position of the next line follows from `out`.
        if (OpcodeRow(opcode).operand_kinds == kOperandBranch32) U4(static_cast<std::uint32_t>(distance));
        else U2(static_cast<std::uint16_t>(distance));
        return true;
    }

    // The four-byte alignment after a switch opcode, counted from the start of the code.
    void SwitchOpcode(std::uint8_t opcode) {
        U1(opcode);
        // The padding depends on where the opcode stands: with the opcode at 5, bytes 6 and 7 are
        // zeros and the default offset starts at 8. This has to run before the first operand is
        // written.
        bytes_.insert(bytes_.end(), SwitchPadding(position_), 0);
    }

    bool SwitchTarget(std::u16string_view text) {
        std::optional<std::int64_t> target = Target(text);
        if (!target) return false;
        // Each offset counts from the switch opcode, not from the place where the offset itself is
        // stored.
        U4(static_cast<std::uint32_t>(Distance(*target)));
        return true;
    }

    // Reads "name: value" at the start of `text` and moves past it and the ", " after it.
    std::optional<std::u16string_view> Field(std::u16string_view& text, std::u16string_view name) {
        // The operands must come in the order in which the caller asks for them, since a name is
        // looked for at the start and nowhere else. From "l: 0, h: 2" the name "l:" takes "0" and
        // leaves " h: 2".
        text = Trim(text);
        if (!StartsWith(text, name)) {
            Fail(u"expected " + Quoted(name) + u" in the switch's operands");
            return std::nullopt;
        }
        text.remove_prefix(name.size());
        const std::size_t comma = text.find(u',');
        std::u16string_view value = Trim(text.substr(0, comma));
        text = comma == std::u16string_view::npos ? std::u16string_view() : text.substr(comma + 1);
        return value;
    }

    // The items of "prefix(a, b, c)".
    std::optional<std::vector<std::u16string_view>> List(std::u16string_view text, std::u16string_view prefix) {
        text = Trim(text);
        // The prefix is not empty, so empty text fails the first test and back() is not reached.
        // The prefix ends in "(", so a text that is just the prefix fails the second, which keeps
        // the length below from going under 0.
        if (!StartsWith(text, prefix) || text.back() != u')') {
            Fail(u"expected the targets as " + std::u16string(prefix) + u"...)");
            return std::nullopt;
        }
        text = Trim(text.substr(prefix.size(), text.size() - prefix.size() - 1));
        std::vector<std::u16string_view> items;
        // Empty parentheses give an empty list: a lookupswitch may have no pairs, while
        // TableSwitch refuses it through its count.
        while (!text.empty()) {
            const std::size_t comma = text.find(u',');
            items.push_back(Trim(text.substr(0, comma)));
            text = comma == std::u16string_view::npos ? std::u16string_view() : Trim(text.substr(comma + 1));
        }
        return items;
    }

    // `what` names the number in the error message, such as "low value" or "key".
    std::optional<std::int32_t> Int(std::u16string_view text, std::u16string_view what) {
        std::optional<std::int32_t> value = ParseInt32(text);
        if (!value) Fail(u"the " + std::u16string(what) + u" is a number, not " + Quoted(text));
        return value;
    }

    // "l: 0, h: 2, def: pos.00000030, pos.(00000020, 00000024, 00000028)"
    bool TableSwitch(std::u16string_view text) {
        // Each step runs if the one before it gave a value, so after a failure the rest is skipped
        // and the error stays that of the first bad operand.
        auto low_text = Field(text, u"l:");
        auto low = low_text ? Int(*low_text, u"low value") : std::nullopt;
        auto high_text = low ? Field(text, u"h:") : std::nullopt;
        auto high = high_text ? Int(*high_text, u"high value") : std::nullopt;
        auto default_target = high ? Field(text, u"def:") : std::nullopt;
        auto targets = default_target ? List(text, u"pos.(") : std::nullopt;
        if (!targets) return false;
        // Counts in 64 bits because the span of two 32-bit numbers can overflow 32: the full range
        // needs 4294967296 targets. From 0 to 2 there must be 3.
        if (*low > *high || static_cast<std::int64_t>(*high) - *low + 1 != static_cast<std::int64_t>(targets->size())) {
            return Fail(u"a tableswitch from l to h needs h - l + 1 targets");
        }
        // The class file wants the default offset first, then low, high and the targets from low
        // upwards.
        SwitchOpcode(kOpTableSwitch);
        if (!SwitchTarget(*default_target)) return false;
        U4(static_cast<std::uint32_t>(*low));
        U4(static_cast<std::uint32_t>(*high));
        for (std::u16string_view target : *targets) {
            // The listing writes "pos." once, before the parentheses, so it is put back in front
            // of each item for Target to read.
            if (!SwitchTarget(u"pos." + std::u16string(target))) return false;
        }
        return true;
    }

    // "def: pos.0000003C, (key:pos).(1:00000020, 5:00000028)"
    bool LookupSwitch(std::u16string_view text) {
        auto default_target = Field(text, u"def:");
        auto pairs = default_target ? List(text, u"(key:pos).(") : std::nullopt;
        if (!pairs) return false;
        SwitchOpcode(kOpLookupSwitch);
        if (!SwitchTarget(*default_target)) return false;
        // The number of pairs goes before the pairs, which is why the list is split in full before
        // anything is written.
        U4(static_cast<std::uint32_t>(pairs->size()));
        std::optional<std::int32_t> previous;
        for (std::u16string_view pair : *pairs) {
            const std::size_t colon = pair.find(u':');
            // Without a colon the whole item is read as the key, so "5" passes here and is refused
            // by the next test, while "x" is reported as a bad key.
            auto key = Int(Trim(pair.substr(0, colon)), u"key");
            if (!key) return false;
            if (colon == std::u16string_view::npos) return Fail(u"a lookupswitch pair is written key:target");
            // The class file format wants the keys sorted, as a virtual machine may search them by
            // halves. The strict comparison refuses a repeated key as well.
            if (previous && *key <= *previous) return Fail(u"the keys of a lookupswitch must be in increasing order");
            previous = key;
            U4(static_cast<std::uint32_t>(*key));
            if (!SwitchTarget(u"pos." + std::u16string(Trim(pair.substr(colon + 1))))) return false;
        }
        return true;
    }

    // "cp.0012" or "invalid_cp.0012": a constant named by its index, whatever it holds.
    static std::optional<std::uint16_t> RawIndex(std::u16string_view text) {
        for (std::u16string_view prefix : {u"cp.", u"invalid_cp."}) {
            if (StartsWith(text, prefix)) {
                // The digits are hexadecimal, so "cp.0012" is entry 18. If they do not parse, as
                // in "cp.Foo", the text goes on to be read as an ordinary name.
                if (auto value = ParseHexDigits(text.substr(prefix.size()), 0xFFFF)) return static_cast<std::uint16_t>(*value);
            }
        }
        return std::nullopt;
    }

    // The index of the constant an instruction names: the pool's entry that shows this text, or one
    // found or added for the value the text gives. `opcode` may turn from ldc into ldc2_w.
    std::optional<std::uint16_t> Constant(std::uint8_t& opcode, std::u16string_view text) {
        // The order matters: an explicit index overrides everything, then an entry that shows the
        // same text is reused, and a new constant is made last. The text search also reaches
        // constants that NewConstant cannot build, such as call sites.
        if (auto raw = RawIndex(text)) return raw;
        if (std::uint16_t found = pool_.FindByText(ConstantTags(opcode), text)) return found;
        std::uint16_t index = NewConstant(opcode, text);
        // With no reason recorded, the text was readable and the 0 came from adding to the pool.
        // This holds because error_ is never cleared and a run stops at its first failure.
        if (index == 0 && error_.empty()) {
            Fail(u"the constant pool is full: a class file holds at most 65535 constant pool slots");
        }
        return index == 0 ? std::nullopt : std::optional(index);
    }

    std::uint16_t NewConstant(std::uint8_t& opcode, std::u16string_view text) {
        const std::u16string_view mnemonic = OpcodeRow(opcode).mnemonic;
        if (opcode == kOpLdc || opcode == kOpLdcW || opcode == kOpLdc2W) return NewLoadable(opcode, text);
        if (opcode >= kOpGetStatic && opcode <= kOpPutField) {
            auto names = FieldNamesOf(text);
            if (!names) return Invalid(mnemonic, u"a field: java/lang/System.out Ljava/io/PrintStream;", text);
            return pool_.Member(kTagFieldref, *names);
        }
        // The names are read in full before the pool is touched, so malformed text adds nothing.
        if (opcode >= kOpInvokeVirtual && opcode <= kOpInvokeInterface) {
            auto names = MethodNamesOf(text);
            if (!names) return Invalid(mnemonic, u"a method: java/io/PrintStream.println(Ljava/lang/String;)V", text);
            // A new reference for invokespecial or invokestatic is a Methodref. For them an
            // InterfaceMethodref is reached when the pool already shows the text, or by its index.
            return pool_.Member(opcode == kOpInvokeInterface ? kTagInterfaceMethodref : kTagMethodref, *names);
        }
        if (opcode == kOpInvokeDynamic) {
            Fail(u"'invokedynamic' can name only a call site the constant pool already has (its text as the listing "
                 u"shows it, or cp. and its index)");
            return 0;
        }
        // What is left takes a class: new, anewarray, checkcast, instanceof and multianewarray.
        auto name = ClassNameOf(text);
        if (!name) return Invalid(mnemonic, u"a class: java/lang/StringBuilder", text);
        return pool_.Class(*name);
    }

    // Returns the 0 that stands for "no constant", so that callers can report and return in one
    // statement.
    std::uint16_t Invalid(std::u16string_view mnemonic, std::u16string_view expected, std::u16string_view text) {
        Fail(Quoted(mnemonic) + u" takes " + std::u16string(expected) + u", not " + Quoted(text));
        return 0;
    }

    // ldc's operands: a string, a number, a method type or a class.
    std::uint16_t NewLoadable(std::uint8_t& opcode, std::u16string_view text) {
        // The length test keeps a single quote mark from being both the opening and the closing
        // one. For ldc2_w a string falls through to the error about longs and doubles.
        if (text.size() >= 2 && text.front() == u'"' && text.back() == u'"' && opcode != kOpLdc2W) {
            Utf8TextBytes bytes = ParseUtf8Text(text.substr(1, text.size() - 2));
            if (!bytes.error.empty()) return Invalid(OpcodeRow(opcode).mnemonic, u"a string: " + bytes.error, text);
            return pool_.Entry(kTagString, pool_.Utf8(std::string_view(bytes.bytes)));
        }
        if (auto number = NumberOf(text, opcode == kOpLdc2W)) {
            // Changes the caller's opcode too, so ConstantInstruction writes ldc2_w with its
            // two-byte index.
            if (TakesTwoSlots(number->tag)) opcode = kOpLdc2W;  // "ldc 7L": only ldc2_w loads a long
            else if (opcode == kOpLdc2W) return Invalid(u"ldc2_w", u"a long or double (7L, 1.5)", text);
            return pool_.Number(*number);
        }
        if (opcode == kOpLdc2W) return Invalid(u"ldc2_w", u"a long or double (7L, 1.5)", text);
        if (text.front() == u'(') {
            if (!IsDescriptor(text, true)) return Invalid(OpcodeRow(opcode).mnemonic, u"a method type: (I)V", text);
            return pool_.Entry(kTagMethodType, pool_.Utf8(text));
        }
        auto name = ClassNameOf(text);
        // A class name has no blank, so text with one is refused here instead of becoming a class
        // with an odd name.
        if (!name || text.find(u' ') != std::u16string_view::npos) {
            return Invalid(OpcodeRow(opcode).mnemonic, u"a string, a number, a class or a method type", text);
        }
        return pool_.Class(*name);
    }

    bool ConstantInstruction(std::uint8_t opcode, std::u16string_view text) {
        std::optional<std::uint16_t> index = Constant(opcode, text);
        if (!index) return false;
        // Must come after Constant, which settles both the index and the opcode: "ldc" with entry
        // 0x0100 gives 13 01 00, and an ldc already turned into ldc2_w is left alone.
        if (opcode == kOpLdc && *index > 0xFF) opcode = kOpLdcW;  // ldc's index is one byte
        U1(opcode);
        if (opcode == kOpLdc) U1(static_cast<std::uint8_t>(*index));
        else U2(*index);
        // The format requires two zero bytes after the index: entry 5 gives BA 00 05 00 00.
        if (opcode == kOpInvokeDynamic) U2(0);
        return true;
    }

    // invokeinterface's method and argument count ("..., 2"; computed when left out);
    // multianewarray's class and dimensions.
    bool ConstantAndCount(std::uint8_t opcode, std::u16string_view text) {
        // Takes the last comma because the parameters of a Java-style method have commas too. In
        // "void a.B.c(int, long)" the part after it is no number, so the whole text stays the
        // reference and the count is computed.
        const std::size_t comma = text.rfind(u',');
        std::optional<std::uint64_t> count;
        std::u16string_view reference = text;
        if (comma != std::u16string_view::npos) {
            count = ParseUnsignedDecimal(Trim(text.substr(comma + 1)), 0xFF);
            if (count) reference = Trim(text.substr(0, comma));
        }
        std::optional<std::uint16_t> index = Constant(opcode, reference);
        if (!index) return false;
        if (opcode == kOpMultiANewArray) {
            // The dimensions cannot be worked out from the class, since an instruction may create
            // fewer of them than the array type has.
            if (!count || *count == 0) return Fail(u"'multianewarray' takes a class and its dimensions: java.lang.String[][], 2");
        } else if (!count) {
            count = InterfaceCount(*index);
            if (!count) return Fail(u"the argument count of 'invokeinterface' cannot be found: write it after the method (..., 2)");
        }
        U1(opcode);
        U2(*index);
        U1(static_cast<std::uint8_t>(*count));
        // The format ends invokeinterface with a zero byte: entry 5 with a count of 2 gives B9 00
        // 05 02 00.
        if (opcode == kOpInvokeInterface) U1(0);
        return true;
    }

    // One for the receiver and one for each argument slot.
    std::optional<std::uint64_t> InterfaceCount(std::uint16_t index) {
        // Reads the descriptor from the pool, not from the typed text, so it works the same for a
        // reference found by text, given by index or just added.
        auto member = FindMemberRef(pool_.Pool(), ConstantAt(pool_.Pool(), index));
        if (!member) return std::nullopt;
        auto slots = ArgumentSlots(ModifiedUtf8ToUtf16(member->name_and_type.descriptor->String()));
        // The count is stored in one byte. "(IJ)V" takes 3 slots, which with the receiver makes 4.
        if (!slots || *slots + 1 > 0xFF) return std::nullopt;
        return *slots + 1;
    }

    PoolAccess& pool_;
    const std::size_t offset_;
    std::size_t position_ = 0;  // where the instruction being read will stand
    // Holds the instruction being read; Assemble empties it at the start of each line.
    std::vector<std::uint8_t> bytes_;
    std::u16string error_;
};

}  // namespace

AssembledInstructions AssembleInstructions(std::u16string_view text, std::size_t offset, ConstantPool& pool,
                                           CLogger* logger) {
    AssembledInstructions result;
    PoolAccess access(pool, logger);
    LineAssembler assembler(access, offset);
    std::size_t line_number = 0;
    while (!text.empty() || line_number == 0) {
        // Counted before blank lines are skipped, so that the number in an error matches the line
        // the user sees.
        ++line_number;
        const std::size_t end = text.find(u'\n');
        const std::u16string_view line = Trim(text.substr(0, end));
        text = end == std::u16string_view::npos ? std::u16string_view() : text.substr(end + 1);
        if (line.empty()) continue;
        if (!assembler.Assemble(line, result.bytes)) {
            // Constants added by earlier lines go as well: their instructions are dropped, so
            // nothing would use them.
            access.TakeBack();
            result.error = u"line ";
            AppendDecimal(result.error, static_cast<std::int64_t>(line_number));
            result.error += u": " + assembler.Error();
            result.bytes.clear();
            return result;
        }
        ++result.instructions;
    }
    result.constants_added = access.Added();
    return result;
}

std::u16string AssemblyStatusText(const AssembledInstructions& assembled) {
    // The error takes precedence over the counts, which describe a text that was read to its end.
    if (!assembled.ok()) return assembled.error;
    if (assembled.instructions == 0) return u"Type one instruction a line, as the listing shows them.";
    std::u16string text;
    // Picks the singular for exactly 1, giving for example "2 instructions, 4 bytes, 1 new
    // constant".
    auto count = [&text](std::size_t n, std::u16string_view one, std::u16string_view many) {
        AppendDecimal(text, static_cast<std::int64_t>(n));
        text += n == 1 ? one : many;
    };
    count(assembled.instructions, u" instruction, ", u" instructions, ");
    count(assembled.bytes.size(), u" byte", u" bytes");
    if (assembled.constants_added > 0) {
        text += u", ";
        count(assembled.constants_added, u" new constant", u" new constants");
    }
    return text;
}

}  // namespace vel
