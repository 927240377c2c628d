/*
 * Turns a method descriptor into the list of verification items that its first frame holds.
 * InitialLocals parses the text and leaves the naming of classes to a callback, so the same parser
 * serves for looking up and for appending. InitialLocalsOf runs it first with a callback that only
 * searches the pool, and runs it again with one that appends only when a class was missing and the
 * caller wants entries added. The item order is `this`, then the parameters from left to right.
 */
#include "verify/initial_frame.h"

#include "model/constant_pool.h"

namespace vel {
namespace {

constexpr std::uint16_t kAccStatic = 0x0008;

// The length of the field descriptor at the start of `text`; 0 when none starts there.
std::size_t FieldDescriptorLength(std::string_view text) {
    // The brackets count towards the length: "[[I" has two of them and gives 3.
    std::size_t dims = 0;
    while (dims < text.size() && text[dims] == '[') ++dims;
    // Covers empty text and text of brackets alone, so that text[dims] below is in range.
    if (dims == text.size() || dims > 255) return 0;
    switch (text[dims]) {
        case 'B': case 'C': case 'D': case 'F': case 'I': case 'J': case 'S': case 'Z': return dims + 1;
        case 'L': {
            // For "Ljava/lang/String;I" the semicolon is at 17 and the length is 18, which leaves
            // "I" for the next call. "L;" names no class and gives 0.
            const std::size_t end = text.find(';', dims);
            return end == std::string_view::npos || end == dims + 1 ? 0 : end + 1;
        }
        default: return 0;
    }
}

// `type` must be one whole descriptor, never empty, as FieldDescriptorLength has measured it: the
// first character is read unchecked, and the last is cut off as the semicolon of a class.
std::optional<VerificationItem> ItemOf(std::string_view type, const ClassIndexOf& class_index) {
    switch (type[0]) {
        case 'B': case 'C': case 'I': case 'S': case 'Z': return VerificationItem{VerificationTag::kInteger, 0};
        case 'F': return VerificationItem{VerificationTag::kFloat, 0};
        case 'J': return VerificationItem{VerificationTag::kLong, 0};
        case 'D': return VerificationItem{VerificationTag::kDouble, 0};
        default: break;
    }
    // A class is named without L and ;, an array by its descriptor.
    const std::string_view name = type[0] == 'L' ? type.substr(1, type.size() - 2) : type;
    auto index = class_index(name);
    if (!index) return std::nullopt;
    return VerificationItem{VerificationTag::kObject, *index};
}

// An entry that is not Utf8 gives an empty view, which InitialLocals then refuses as too short a
// descriptor.
std::string_view Utf8Text(const ConstantPool& pool, std::uint16_t index) {
    const CONSTANT_Utf8_info* utf8 = Utf8At(pool, index);
    return utf8 ? utf8->String() : std::string_view{};
}

std::string_view ClassName(const ConstantPool& pool, std::uint16_t index) {
    const auto* klass = ConstantAs<CONSTANT_U16_info>(pool, index, kTagClass);
    return klass ? Utf8Text(pool, klass->Value()) : std::string_view{};
}

// Class entries by name: an existing one, else one appended together with its name when needed.
class ClassIndexes {
public:
    ClassIndexes(ConstantPool& pool, CLogger* logger) : pool_(pool), logger_(logger) {}

    // Entries that are no class read as an empty name. They cannot match, because ItemOf asks only
    // for names of at least one character. With duplicate entries the lowest index wins.
    std::optional<std::uint16_t> Find(std::string_view name) const {
        for (std::size_t i = 1; i < pool_.size(); ++i) {
            if (ClassName(pool_, static_cast<std::uint16_t>(i)) == name) return static_cast<std::uint16_t>(i);
        }
        return std::nullopt;
    }

    // Reuses as much as the pool already has: the class entry, else a Utf8 entry with the same
    // text, which may be there for another purpose. An index of 0 stands for "not found" and for a
    // failed append, as no constant has that index.
    std::optional<std::uint16_t> FindOrAdd(std::string_view name) {
        if (auto found = Find(name)) return found;
        std::uint16_t utf8 = 0;
        for (std::size_t i = 1; i < pool_.size() && utf8 == 0; ++i) {
            const CONSTANT_Utf8_info* entry = Utf8At(pool_, i);
            if (entry && entry->String() == name) utf8 = static_cast<std::uint16_t>(i);
        }
        if (utf8 == 0) {
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(name.data());
            utf8 = AppendConstant(pool_, std::make_unique<CONSTANT_Utf8_info>(logger_, std::span(bytes, name.size())));
        }
        if (utf8 == 0) return std::nullopt;
        const std::uint16_t index = AppendConstant(pool_, std::make_unique<CONSTANT_U16_info>(logger_, kTagClass, utf8));
        if (index == 0) return std::nullopt;
        return index;
    }

private:
    ConstantPool& pool_;
    CLogger* logger_;
};

}  // namespace

std::optional<std::vector<VerificationItem>> InitialLocals(std::string_view descriptor,
                                                           std::optional<VerificationItem> this_item,
                                                           const ClassIndexOf& class_index) {
    // The shortest method descriptor is "()V", three characters.
    if (descriptor.size() < 3 || descriptor[0] != '(') return std::nullopt;
    const std::size_t close = descriptor.find(')');
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view result = descriptor.substr(close + 1);
    if (result != "V" && FieldDescriptorLength(result) != result.size()) return std::nullopt;
    std::vector<VerificationItem> locals;
    if (this_item) locals.push_back(*this_item);
    // For the parameters "I[JLa;" the lengths are 1, 2 and 3, giving one Integer and two Object
    // items. A length of 0 must end the parse, or the loop would not advance.
    for (std::string_view rest = descriptor.substr(1, close - 1); !rest.empty();) {
        const std::size_t length = FieldDescriptorLength(rest);
        if (length == 0) return std::nullopt;
        auto item = ItemOf(rest.substr(0, length), class_index);
        if (!item) return std::nullopt;
        locals.push_back(*item);
        rest.remove_prefix(length);
    }
    return locals;
}

std::optional<std::vector<VerificationItem>> InitialLocalsOf(ConstantPool& pool, std::uint16_t this_class,
                                                             const field_info& method, MissingClasses missing,
                                                             CLogger* logger) {
    const std::string_view name = Utf8Text(pool, method.NameIndex());
    const std::string_view descriptor = Utf8Text(pool, method.DescriptorIndex());
    ClassIndexes indexes(pool, logger);
    std::optional<VerificationItem> this_item;
    if ((method.AccessFlags() & kAccStatic) == 0) {
        // The constructor of java/lang/Object has no superclass constructor to call, so its `this`
        // counts as initialized from the start.
        const bool uninitialized = name == "<init>" && ClassName(pool, this_class) != "java/lang/Object";
        this_item = uninitialized ? VerificationItem{VerificationTag::kUninitializedThis, 0}
                                  : VerificationItem{VerificationTag::kObject, this_class};
    }
    // A first pass that only looks up, so that a descriptor that fails appends nothing.
    bool any_missing = false;
    // A missing class is recorded but still gets index 0, so the pass goes on to the end and fails
    // only on the descriptor itself.
    auto checked = InitialLocals(descriptor, this_item, [&](std::string_view type) -> std::optional<std::uint16_t> {
        auto found = indexes.Find(type);
        if (!found) any_missing = true;
        return found.value_or(0);
    });
    // With nothing missing, the first result already holds real indexes and needs no second pass.
    if (!checked || !any_missing || missing == MissingClasses::kZero) return checked;
    return InitialLocals(descriptor, this_item, [&](std::string_view type) { return indexes.FindOrAdd(type); });
}

}  // namespace vel
