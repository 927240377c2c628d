/*
 * Checks a query once, then runs it over the constant pool and code of one class at a time.
 * Compile turns the query into a State that is constant from then on and shared by the copies of
 * the compiled search. For each class, ClassSearcher first marks the pool entries that match, then
 * walks the code and reports the instructions that refer to a marked entry or push a matching
 * number themselves. Last come the matching texts and numbers that no instruction loaded. That
 * order matters, since each step reads the marks left by the one before.
 */
#include "text/class_search.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <regex>
#include <variant>

#include "base/modified_utf8.h"
#include "base/number_parse.h"
#include "base/text_convert.h"
#include "bytecode/instruction_walk.h"
#include "model/attribute_kind.h"
#include "model/attribute_types.h"
#include "model/exact_cast.h"
#include "text/constant_text.h"
#include "text/instruction_text.h"
#include "text/list_row_search.h"
#include "text/member_details.h"
#include "text/reference_text.h"
#include "text/utf8_text.h"

namespace vel {

namespace {

// Opcodes the search looks at by themselves.
enum : std::uint8_t {
    kIconstM1 = 0x02,
    kIconst5 = 0x08,
    kLconst0 = 0x09,
    kLconst1 = 0x0a,
    kFconst0 = 0x0b,
    kFconst2 = 0x0d,
    kDconst0 = 0x0e,
    kDconst1 = 0x0f,
    kBipush = 0x10,
    kSipush = 0x11,
    kGetstatic = 0xb2,
    kPutstatic = 0xb3,
    kGetfield = 0xb4,
    kPutfield = 0xb5,
};

// Class names inside a class file use slashes, so "java.lang.String" must become
// "java/lang/String" before it is compared with pool text.
std::u16string Slashed(std::u16string name) {
    std::replace(name.begin(), name.end(), u'.', u'/');
    return name;
}

// A number as the user typed it: whole numbers match Integer and Long values, others Float and
// Double values.
using SearchNumber = std::variant<std::int64_t, double>;

// Relies on the four field opcodes being consecutive, 0xb2 to 0xb5.
bool IsFieldAccess(std::uint8_t opcode) { return opcode >= kGetstatic && opcode <= kPutfield; }

}  // namespace

// Holds the query in the form the comparisons need. Compile fills it, and afterwards it is reached
// only through a pointer to const, so searches can share it without locking as long as nothing in
// it becomes mutable.
struct CompiledClassSearch::State {
    ClassSearchQuery query;
    // Set only for a regex text query; its presence is what selects regex matching in TextMatches.
    std::optional<std::regex> pattern;
    // The alternative held decides which constants can match: an int64 never equals a Float or
    // Double, and a double never equals an Integer or Long.
    SearchNumber number;
    // kClass: the class name; kField, kMethod: owner, name, descriptor, in modified UTF-8.
    std::string owner;
    std::string name;
    std::string descriptor;
    // Stays empty for text and number queries, which have no fixed byte sequence that a matching
    // class must contain.
    std::string required;

    // The pattern was compiled from UTF-8, so the text is converted to UTF-8 as well. Text that
    // cannot be converted, such as an unpaired surrogate, does not match a pattern.
    bool TextMatches(std::u16string_view text) const {
        if (!pattern) return RowContains(text, {.text = query.text, .case_sensitive = query.case_sensitive});
        std::optional<std::string> utf8 = Utf16ToUtf8(text);
        return utf8 && std::regex_search(*utf8, *pattern);
    }

    bool IntegralMatches(std::int64_t value) const {
        const auto* wanted = std::get_if<std::int64_t>(&number);
        return wanted && *wanted == value;
    }
    // The typed number is rounded to float before comparing. Typed 0.1 is a double that differs
    // from the float nearest to 0.1, so comparing as doubles would miss a constant 0.1f.
    bool FloatMatches(float value) const {
        const auto* wanted = std::get_if<double>(&number);
        return wanted && static_cast<float>(*wanted) == value;
    }
    bool DoubleMatches(double value) const {
        const auto* wanted = std::get_if<double>(&number);
        return wanted && *wanted == value;
    }

    // Whether a member reference's class, name and descriptor are the ones searched for.
    bool MemberMatches(const MemberRefEntries& ref) const {
        // An empty owner or descriptor accepts any value. The name has no such escape, because
        // Compile rejects an empty one.
        return (owner.empty() || ref.class_name->String() == owner) && ref.name_and_type.name->String() == name &&
               (descriptor.empty() || ref.name_and_type.descriptor->String() == descriptor);
    }
};

// Validates the query and prepares what its kind needs, leaving the other State members at their
// defaults. The first problem found ends the work with a reason; callers that do not want the
// reason may pass null.
std::optional<CompiledClassSearch> CompiledClassSearch::Compile(const ClassSearchQuery& query, std::u16string* reason) {
    auto state = std::make_shared<State>();
    state->query = query;
    auto fail = [reason](std::u16string why) {
        if (reason) *reason = std::move(why);
        return std::nullopt;
    };
    switch (query.kind) {
        case ClassSearchQuery::Kind::kText:
            if (query.text.empty()) return fail(u"Enter the text to search for");
            if (query.regex) {
                std::optional<std::string> pattern = Utf16ToUtf8(query.text);
                if (!pattern) return fail(u"The pattern is not valid text");
                // std::regex reports a malformed pattern by throwing, so the exception is turned
                // into a reason here. The optimize flag accepts slower construction for faster
                // matching, which suits one pattern run over many texts.
                try {
                    auto flags = std::regex::ECMAScript | std::regex::optimize;
                    if (!query.case_sensitive) flags |= std::regex::icase;
                    state->pattern.emplace(*pattern, flags);
                } catch (const std::regex_error& error) {
                    return fail(u"The regular expression is not valid: " + Utf8ToUtf16(error.what()));
                }
            }
            break;
        case ClassSearchQuery::Kind::kNumber:
            // The whole-number parse goes first, so "42" is held as an int64 and finds Integer and
            // Long values, while "2.5" falls through to double. NaN is refused because it compares
            // unequal to everything and could never be found.
            if (std::optional<std::int64_t> whole = ParseInt64(query.text)) state->number = *whole;
            else if (std::optional<double> real = ParseDouble(query.text); real && !std::isnan(*real)) state->number = *real;
            else return fail(u"\"" + query.text + u"\" is not a number");
            break;
        case ClassSearchQuery::Kind::kClass:
            if (query.owner.empty()) return fail(u"Enter the class name");
            state->owner = Utf16ToModifiedUtf8(Slashed(query.owner));
            // A match needs a Utf8 entry equal to this name, so its bytes must occur in the class
            // file.
            state->required = state->owner;
            break;
        case ClassSearchQuery::Kind::kField:
        case ClassSearchQuery::Kind::kMethod:
            if (query.name.empty()) return fail(u"Enter the member name");
            state->owner = Utf16ToModifiedUtf8(Slashed(query.owner));
            state->name = Utf16ToModifiedUtf8(query.name);
            state->descriptor = Utf16ToModifiedUtf8(query.descriptor);
            // Only the name is required, since the owner and the descriptor may be empty.
            state->required = state->name;
            break;
    }
    return CompiledClassSearch(std::move(state));
}

const std::string& CompiledClassSearch::RequiredBytes() const { return state_->required; }

namespace {

// One class searched: which constant pool entries match, then the code that uses them.
class ClassSearcher {
public:
    // Keeps references to the class and the search, so both must outlive this object. The two mark
    // vectors have one element per pool slot and are indexed by constant pool index.
    ClassSearcher(const CClassFile& klass, const CompiledClassSearch::State& search)
        : klass_(klass), pool_(klass.Pool()), search_(search), matched_(pool_.size()), loaded_(pool_.size()) {}

    // Good for one call, since the hits are moved out. The methods must all be searched before the
    // unloaded constants are added, because only then is loaded_ complete.
    std::vector<ClassSearchHit> Run() {
        MatchConstants();
        const MemberList& methods = klass_.Methods();
        for (std::size_t m = 0; m < methods.size(); ++m) SearchMethod(m, *methods[m]);
        AddUnloadedConstants();
        return std::move(hits_);
    }

private:
    using Kind = ClassSearchQuery::Kind;

    // Starts at 1 because slot 0 holds no constant; empty slots stay unmatched. For a class query
    // a second pass is needed, as a member reference may stand before its Class entry: with a
    // Methodref at 5 naming class 9, the mark of 9 is not known until the first pass ends.
    void MatchConstants() {
        for (std::size_t n = 1; n < pool_.size(); ++n) {
            if (const cp_info* entry = pool_[n].get()) matched_[n] = Matches(*entry);
        }
        if (search_.query.kind != Kind::kClass) return;
        // The fields and methods of the class count as uses of it.
        for (std::size_t n = 1; n < pool_.size(); ++n) {
            const cp_info* entry = pool_[n].get();
            // The range test relies on the Fieldref, Methodref and InterfaceMethodref tags being
            // consecutive.
            if (!entry || entry->tag() < kTagFieldref || entry->tag() > kTagInterfaceMethodref) continue;
            if (const auto* ref = ExactCast<const CONSTANT_U16U16_info>(entry); ref && ref->First() < pool_.size()) {
                matched_[n] = matched_[ref->First()];
            }
        }
    }

    bool Matches(const cp_info& entry) const {
        switch (search_.query.kind) {
            case Kind::kText: return TextMatches(entry);
            case Kind::kNumber: return NumberMatches(entry);
            case Kind::kClass: {
                const CONSTANT_Utf8_info* name = entry.tag() == kTagClass ? Utf8OfFirstValue(&entry, pool_) : nullptr;
                // The whole name must be equal, so "java/lang/String" does not match
                // java/lang/StringBuilder.
                return name && name->String() == search_.owner;
            }
            case Kind::kField: return entry.tag() == kTagFieldref && MemberMatches(entry);
            case Kind::kMethod:
                return (entry.tag() == kTagMethodref || entry.tag() == kTagInterfaceMethodref) && MemberMatches(entry);
        }
        return false;
    }

    // A String matches through the Utf8 entry it points to, so one literal usually marks two
    // entries; AddUnloadedConstants keeps them from being listed twice. Entries of other kinds
    // leave the pointer null and do not match.
    bool TextMatches(const cp_info& entry) const {
        const CONSTANT_Utf8_info* utf8 = nullptr;
        if (entry.tag() == kTagUtf8) utf8 = ExactCast<const CONSTANT_Utf8_info>(&entry);
        else if (entry.tag() == kTagString) utf8 = Utf8OfFirstValue(&entry, pool_);
        std::optional<std::u16string> text = Utf8EntryText(utf8);
        return text && search_.TextMatches(*text);
    }

    // Integer shares its layout with Float, and Long with Double, so the tag decides how the bits
    // are read. The Integer bits become signed before widening: 0xffffffff must compare as -1, not
    // 4294967295.
    bool NumberMatches(const cp_info& entry) const {
        if (const auto* one = ExactCast<const CONSTANT_U32_info>(&entry)) {
            if (entry.tag() == kTagInteger) return search_.IntegralMatches(static_cast<std::int32_t>(one->Value()));
            if (entry.tag() == kTagFloat) return search_.FloatMatches(std::bit_cast<float>(one->Value()));
        }
        if (const auto* two = ExactCast<const CONSTANT_U32U32_info>(&entry)) {
            // The first word is the high half: words 1 and 0 give 4294967296.
            const std::uint64_t bits = (std::uint64_t{two->First()} << 32) | two->Second();
            if (entry.tag() == kTagLong) return search_.IntegralMatches(static_cast<std::int64_t>(bits));
            if (entry.tag() == kTagDouble) return search_.DoubleMatches(std::bit_cast<double>(bits));
        }
        return false;
    }

    bool MemberMatches(const cp_info& entry) const {
        std::optional<MemberRefEntries> ref = FindMemberRef(pool_, &entry);
        return ref && search_.MemberMatches(*ref);
    }

    // Both the attribute's name and its parsed type must say Code. The attribute's position goes
    // into each hit so that the place found leads back to this very attribute.
    void SearchMethod(std::size_t m, const field_info& method) {
        const AttributeList& attributes = method.Attributes();
        for (std::size_t a = 0; a < attributes.size(); ++a) {
            if (KindOfNameIndex(pool_, attributes[a]->NameIndex()) != kAttrCode) continue;
            const auto* code = attributes[a]->BodyAs<CAttrCode>();
            if (!code) continue;
            ForEachInstruction(code->Code(), [&](const Instruction& instruction) {
                if (InstructionMatches(instruction)) AddInstruction(m, method, a, instruction);
            });
        }
    }

    // Not const, because it also records which matched entries the code loads; skipping that would
    // list them again as unloaded. An instruction with a pool operand is judged by that operand
    // alone, and the access filter applies only to field queries.
    bool InstructionMatches(const Instruction& instruction) {
        if (std::optional<std::uint16_t> index = ConstantPoolIndex(instruction)) {
            if (*index >= pool_.size() || !matched_[*index]) return false;
            loaded_[*index] = true;
            const std::uint8_t opcode = instruction.bytes[0];
            if (search_.query.kind != Kind::kField || !IsFieldAccess(opcode)) return true;
            switch (search_.query.access) {
                case ClassSearchQuery::Access::kAny: return true;
                case ClassSearchQuery::Access::kReads: return opcode == kGetstatic || opcode == kGetfield;
                case ClassSearchQuery::Access::kWrites: return opcode == kPutstatic || opcode == kPutfield;
            }
            return false;
        }
        return search_.query.kind == Kind::kNumber && ImmediateMatches(instruction);
    }

    // The numbers that instructions push by themselves.
    bool ImmediateMatches(const Instruction& instruction) const {
        // The wide prefix applies only to local variable instructions, and none of those push a
        // constant.
        if (instruction.wide) return false;
        const std::uint8_t opcode = instruction.bytes[0];
        std::span<const std::uint8_t> operands = instruction.Operands();
        // The opcodes run from iconst_m1 to iconst_5, so subtracting one more gives the value:
        // 0x02 yields -1 and 0x08 yields 5.
        if (opcode >= kIconstM1 && opcode <= kIconst5) return search_.IntegralMatches(opcode - kIconstM1 - 1);
        if (opcode == kLconst0 || opcode == kLconst1) return search_.IntegralMatches(opcode - kLconst0);
        if (opcode >= kFconst0 && opcode <= kFconst2) return search_.FloatMatches(static_cast<float>(opcode - kFconst0));
        if (opcode == kDconst0 || opcode == kDconst1) return search_.DoubleMatches(opcode - kDconst0);
        // The operand is signed: byte 0xf6 is -10.
        if (opcode == kBipush && operands.size() >= 1) return search_.IntegralMatches(static_cast<std::int8_t>(operands[0]));
        if (opcode == kSipush && operands.size() >= 2) {
            // Big-endian and signed: bytes 0xff 0x38 make 0xff38, which is -200.
            return search_.IntegralMatches(static_cast<std::int16_t>((operands[0] << 8) | operands[1]));
        }
        return false;
    }

    void AddInstruction(std::size_t m, const field_info& method, std::size_t attribute, const Instruction& instruction) {
        ClassSearchHit& hit = hits_.emplace_back();
        hit.member = MemberRowText(pool_, method);
        hit.offset = static_cast<std::uint32_t>(instruction.position);
        AppendInstructionText(hit.text, instruction, &pool_);
        hit.place.page = ReferencePlace::Page::kMethods;
        hit.place.member = m;
        hit.place.attribute = attribute;
        hit.place.code_offset = hit.offset;
    }

    // Texts and numbers that no code loads are shown as the constant pool entries they are, but
    // for a String's value, which its String stands for.
    void AddUnloadedConstants() {
        const Kind kind = search_.query.kind;
        if (kind != Kind::kText && kind != Kind::kNumber) return;
        // Marks each Utf8 entry that some String points to, whether or not code loads that String.
        // With String 7 pointing to Utf8 8, a matching text lists 7 when it is unloaded and 8 in
        // neither case, even if 8 also serves as a name.
        std::vector<bool> string_values(pool_.size());
        for (std::size_t n = 1; n < pool_.size(); ++n) {
            const cp_info* entry = pool_[n].get();
            if (!entry || entry->tag() != kTagString) continue;
            if (const auto* string = ExactCast<const CONSTANT_U16_info>(entry); string && string->Value() < pool_.size()) {
                string_values[string->Value()] = true;
            }
        }
        std::vector<ClassSearchHit> constants;
        for (std::size_t n = 1; n < pool_.size(); ++n) {
            if (!matched_[n] || loaded_[n] || string_values[n]) continue;
            ClassSearchHit hit;
            // An entry that has no row text is left out.
            if (!AppendConstantRowText(hit.text, pool_, n, pool_[n].get(), {.with_kind = true})) continue;
            hit.place.page = ReferencePlace::Page::kConstantPool;
            hit.place.constant = static_cast<std::uint16_t>(n);
            constants.push_back(std::move(hit));
        }
        // Gathered apart and inserted in one go, so the constants keep pool order and the
        // instruction hits move only once.
        hits_.insert(hits_.begin(), std::make_move_iterator(constants.begin()), std::make_move_iterator(constants.end()));
    }

    const CClassFile& klass_;
    const ConstantPool& pool_;
    const CompiledClassSearch::State& search_;
    // The constructor sizes both vectors from pool_, so they must stay declared after it.
    std::vector<bool> matched_;
    std::vector<bool> loaded_;  // matched entries that an instruction loads
    std::vector<ClassSearchHit> hits_;
};

}  // namespace

std::vector<ClassSearchHit> SearchClass(const CClassFile& klass, const CompiledClassSearch& search) {
    return ClassSearcher(klass, search.state()).Run();
}

}  // namespace vel
