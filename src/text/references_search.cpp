#include "text/references_search.h"

#include <initializer_list>
#include <new>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "bytecode/instruction_walk.h"
#include "model/attribute_types.h"
#include "text/attribute_indexes.h"
#include "text/number_format.h"

namespace vel {

namespace {

// A position or offset written into a path: upper-case hexadecimal, zero-padded.
struct Hex {
    std::uint32_t value;
    int digits;
};

void AppendPiece(std::u16string& path, std::u16string_view text) { path += text; }
void AppendPiece(std::u16string& path, Hex hex) { AppendHex(path, hex.value, hex.digits); }

Hex Position4(std::size_t position) { return {static_cast<std::uint32_t>(position), 4}; }

// Walks the class in the search order and collects the path of every field equal to the index.
// The path of the place being searched grows and shrinks in one buffer as the walk goes down into
// members and attributes and back; a hit copies it.
class ReferenceFinder {
public:
    ReferenceFinder(const CClassFile& klass, std::uint16_t index) : klass_(klass), index_(index) {}

    References Run() {
        SearchHeader();
        SearchConstantPool();
        SearchAttributes(klass_.Attributes());
        SearchMembers(klass_.Fields(), u"f:");
        SearchMembers(klass_.Methods(), u"m:");
        return std::move(found_);
    }

private:
    // Adds the path of the current place followed by `pieces` when `value` is the searched index.
    template <typename... Pieces>
    void Check(std::uint16_t value, const Pieces&... pieces) {
        if (value == index_) Add(found_.places, pieces...);
    }

    template <typename... Pieces>
    void Add(ReferencePaths& paths, const Pieces&... pieces) {
        std::u16string& path = paths.emplace_back(place_);
        (AppendPiece(path, pieces), ...);
    }

    // Goes down into a part of the current place; gives the length to go back to.
    template <typename... Pieces>
    std::size_t Enter(const Pieces&... pieces) {
        std::size_t back = place_.size();
        (AppendPiece(place_, pieces), ...);
        return back;
    }
    void Leave(std::size_t back) { place_.resize(back); }

    void SearchHeader() {
        Check(klass_.SuperClass(), u"g:super_class;");
        Check(klass_.ThisClass(), u"g:this_class;");
        const auto& interfaces = klass_.Interfaces();
        for (std::size_t i = 0; i < interfaces.size(); ++i) {
            Check(interfaces[i], u"g:interfaces:", Hex{static_cast<std::uint32_t>(i), 8}, u";");
        }
    }

    // The entries that hold pool indexes. A MethodHandle's kind is no index, nor is the bootstrap
    // position of Dynamic and InvokeDynamic (it counts in the BootstrapMethods attribute).
    void SearchConstantPool() {
        const ConstantPool& pool = klass_.Pool();
        for (std::size_t n = 1; n < pool.size(); ++n) {
            const cp_info* entry = pool[n].get();
            if (!entry) continue;
            switch (entry->tag()) {
                case kTagClass: CheckOne(entry, n, u"name_index;"); break;
                case kTagString: CheckOne(entry, n, u"string_index;"); break;
                case kTagFieldref:
                case kTagMethodref:
                case kTagInterfaceMethodref: CheckTwo(entry, n, u"class_index;", u"name_and_type_index;"); break;
                case kTagNameAndType: CheckTwo(entry, n, u"name_index;", u"descriptor_index;"); break;
                case kTagMethodHandle: CheckReferenceIndex(entry, n); break;
                case kTagMethodType: CheckOne(entry, n, u"descriptor_index;"); break;
                case kTagDynamic:
                case kTagInvokeDynamic: CheckNameAndTypeIndex(entry, n); break;
                case kTagModule:
                case kTagPackage: CheckOne(entry, n, u"name_index;"); break;
                default: break;
            }
        }
    }

    void CheckOne(const cp_info* entry, std::size_t n, std::u16string_view operand) {
        if (const auto* one = ExactCast<const CONSTANT_U16_info>(entry)) {
            Check(one->Value(), u"c:", Position4(n), u":", operand);
        }
    }

    void CheckTwo(const cp_info* entry, std::size_t n, std::u16string_view first, std::u16string_view second) {
        if (const auto* two = ExactCast<const CONSTANT_U16U16_info>(entry)) {
            Check(two->First(), u"c:", Position4(n), u":", first);
            Check(two->Second(), u"c:", Position4(n), u":", second);
        }
    }

    void CheckReferenceIndex(const cp_info* entry, std::size_t n) {
        if (const auto* handle = ExactCast<const CONSTANT_U8U16_info>(entry)) {
            Check(handle->Second(), u"c:", Position4(n), u":reference_index;");
        }
    }

    void CheckNameAndTypeIndex(const cp_info* entry, std::size_t n) {
        if (const auto* two = ExactCast<const CONSTANT_U16U16_info>(entry)) {
            Check(two->Second(), u"c:", Position4(n), u":name_and_type_index;");
        }
    }

    void SearchMembers(const MemberList& members, std::u16string_view kind) {
        for (std::size_t k = 0; k < members.size(); ++k) {
            const field_info& member = *members[k];
            std::size_t back = Enter(kind, Position4(k), u":");
            Check(member.NameIndex(), u"name_index;");
            Check(member.DescriptorIndex(), u"descriptor_index;");
            SearchAttributes(member.Attributes());
            Leave(back);
        }
    }

    void SearchAttributes(const AttributeList& attributes) {
        for (std::size_t i = 0; i < attributes.size(); ++i) {
            std::size_t back = Enter(u"a:", Position4(i), u":");
            SearchAttribute(*attributes[i]);
            Leave(back);
        }
    }

    // The name index, then the body as its kind describes it. A body of another class than the
    // kind needs (its name was edited) is searched no further, like an unknown kind.
    void SearchAttribute(const attribute_info& attribute) {
        Check(attribute.NameIndex(), u"attribute_name_index;");
        switch (KindOfNameIndex(klass_.Pool(), attribute.NameIndex())) {
            case kAttrConstantValue: CheckValue(attribute, u"ConstantValue;"); break;
            case kAttrSourceFile: CheckValue(attribute, u"SourceFile;"); break;
            case kAttrSignature: CheckValue(attribute, u"Signature;"); break;
            case kAttrCode:
                if (const auto* code = attribute.BodyAs<CAttrCode>()) SearchCode(*code);
                break;
            case kAttrExceptions:
                if (const auto* exceptions = attribute.BodyAs<CAttrExceptions>()) {
                    SearchTable(*exceptions, u"Exceptions:", {{&uX_dynStruct<unsigned short>::Value, u";"}});
                }
                break;
            case kAttrInnerClasses:
                if (const auto* inner = attribute.BodyAs<CAttrInnerClasses>()) {
                    SearchTable(*inner, u"inner_classes:",
                                {{&inner_class::InnerClassInfoIndex, u":inner_class_info_index;"},
                                 {&inner_class::OuterClassInfoIndex, u":outer_class_info_index;"},
                                 {&inner_class::InnerNameIndex, u":inner_name_index;"}});
                }
                break;
            case kAttrLocalVariableTable:
                if (const auto* locals = attribute.BodyAs<CAttrLocalVariableTable>()) {
                    SearchTable(*locals, u"local_variable_table:",
                                {{&local_vars::NameIndex, u":name_index;"},
                                 {&local_vars::DescriptorIndex, u":descriptor_index;"}});
                }
                break;
            default: SearchHeldIndexes(attribute); break;
        }
    }

    // The kinds whose bodies are kept raw but whose indexes are known (BootstrapMethods and the
    // others); nothing for a body that does not parse.
    void SearchHeldIndexes(const attribute_info& attribute) {
        auto held = HeldIndexes(attribute, klass_.Pool());
        if (!held) return;
        for (const HeldIndex& h : *held) Check(h.index, std::u16string_view(h.place));
    }

    void CheckValue(const attribute_info& attribute, std::u16string_view ending) {
        if (const auto* body = attribute.BodyAs<CAttrU16>()) Check(body->Value(), ending);
    }

    // The catch types, the Code attribute's own attributes, then the bytecode.
    void SearchCode(const CAttrCode& code) {
        Enter(u"Code:");  // the caller goes back past it
        const auto& handlers = code.Exceptions();
        for (std::size_t j = 0; j < handlers.size(); ++j) {
            Check(handlers[j]->CatchType(), u"exception_table:", Position4(j), u":catch_type;");
        }
        SearchAttributes(code.Attributes());
        SearchBytecode(code.Code());
    }

    // The constant pool operand of every instruction that has one, up to the first bytes that do
    // not decode, whose place is then noted as not searched.
    void SearchBytecode(std::span<const std::uint8_t> code) {
        auto failure = ForEachInstruction(code, [&](const Instruction& instruction) {
            if (auto operand = ConstantPoolIndex(instruction)) {
                Check(*operand, u"bc:", Hex{static_cast<std::uint32_t>(instruction.position), 8}, u";");
            }
        });
        if (failure) Add(found_.unsearched, u"bc:", Hex{static_cast<std::uint32_t>(failure->offset), 8}, u";");
    }

    // A field of a table entry: how to read it, and the path's ending after the entry's position.
    template <typename Entry>
    using TableField = std::pair<std::uint16_t (Entry::*)() const, std::u16string_view>;

    // Each entry's fields in order: `table` + the entry's position + the field's ending.
    template <typename Entry>
    void SearchTable(const CAttrTable<Entry>& body, std::u16string_view table,
                     std::initializer_list<TableField<Entry>> fields) {
        const auto& items = body.items();
        for (std::size_t j = 0; j < items.size(); ++j) {
            for (const auto& [read, ending] : fields) Check(((*items[j]).*read)(), table, Position4(j), ending);
        }
    }

    const CClassFile& klass_;
    std::uint16_t index_;
    std::u16string place_;  // the path of the member or attribute being searched, without its ending
    References found_;
};

}  // namespace

std::optional<References> FindReferences(const CClassFile& klass, std::uint16_t index) {
    try {
        return ReferenceFinder(klass, index).Run();
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

}  // namespace vel
