/*
 * Decodes StackMapTable entries into one complete FrameState per frame, and turns the locals and
 * stack of such a state back into table items. Reading keeps a running list of locals with one
 * element per value, because chop and append entries count values, and widens it to words when a
 * frame is emitted. Writing goes the other way, from words to values to items, and asks
 * ClassConstants for the pool index of each reference type, which may make the pool grow. Bad
 * input ends a read through Refuse, while a full pool makes writing return nullopt.
 */
#include "verify/stack_map_frames.h"

#include <string>

#include "bytecode/opcode_table.h"
#include "model/attribute_bodies.h"
#include "model/constant_pool.h"
#include "verify/verify_failure.h"

namespace vel {
namespace {

[[noreturn]] void FormatError(std::size_t offset, const std::string& what) {
    Refuse(offset, "StackMapTable format error: " + what);
}

VType TypeOfItem(MethodContext& context, const CodeLayout& layout, const VerificationItem& item, std::size_t offset) {
    switch (item.tag) {
        case VerificationTag::kTop: return VType::Top();
        case VerificationTag::kInteger: return VType::Integer();
        case VerificationTag::kFloat: return VType::Float();
        case VerificationTag::kDouble: return VType::Double();
        case VerificationTag::kLong: return VType::Long();
        case VerificationTag::kNull: return VType::Null();
        case VerificationTag::kUninitializedThis: return VType::UninitializedThis();
        case VerificationTag::kObject: {
            auto name = ClassNameAt(context.pool, item.value);
            if (!name) FormatError(offset, "bad class index");
            return context.lattice.Reference(*name);
        }
        case VerificationTag::kUninitialized: {
            // The item must point at the start of an instruction whose opcode is `new`. The type
            // keeps that code offset, not the instruction index, and ItemOf writes the same number
            // back.
            auto index = layout.IndexAt(item.value);
            if (!index || layout.instructions[*index].bytes[0] != kOpNew) {
                FormatError(offset, "bad offset for Uninitialized");
            }
            return VType::Uninitialized(item.value);
        }
    }
    return VType::Top();
}

// Appends the words of `values` (a Long or Double is followed by Top).
void AppendWords(std::vector<VType>& words, const std::vector<VType>& values) {
    for (VType value : values) {
        words.push_back(value);
        if (value.IsWide()) words.push_back(VType::Top());
    }
}

// The values of the words (the Top after a Long or Double dropped).
std::vector<VType> ValuesOf(const std::vector<VType>& words) {
    std::vector<VType> values;
    for (std::size_t i = 0; i < words.size(); ++i) {
        values.push_back(words[i]);
        // The word after a wide value is skipped only when it is Top: [Long, Top, Integer] gives
        // [Long, Integer], while a wide value in the last word is kept alone.
        if (words[i].IsWide() && i + 1 < words.size() && words[i + 1].kind == TypeKind::kTop) ++i;
    }
    return values;
}

// Kinds without a case of their own become Top items. None is returned only for a reference whose
// class could not be given a pool index.
std::optional<VerificationItem> ItemOf(VType type, ClassConstants& classes) {
    switch (type.kind) {
        case TypeKind::kInteger: return VerificationItem{VerificationTag::kInteger, 0};
        case TypeKind::kFloat: return VerificationItem{VerificationTag::kFloat, 0};
        case TypeKind::kLong: return VerificationItem{VerificationTag::kLong, 0};
        case TypeKind::kDouble: return VerificationItem{VerificationTag::kDouble, 0};
        case TypeKind::kNull: return VerificationItem{VerificationTag::kNull, 0};
        case TypeKind::kUninitializedThis: return VerificationItem{VerificationTag::kUninitializedThis, 0};
        case TypeKind::kUninitialized:
            return VerificationItem{VerificationTag::kUninitialized, static_cast<std::uint16_t>(type.data)};
        case TypeKind::kReference: {
            const std::uint16_t index = classes.IndexOf(type.data);
            if (index == 0) return std::nullopt;
            return VerificationItem{VerificationTag::kObject, index};
        }
        default: return VerificationItem{VerificationTag::kTop, 0};
    }
}

std::optional<std::vector<VerificationItem>> ItemsOf(const std::vector<VType>& values, ClassConstants& classes) {
    std::vector<VerificationItem> items;
    items.reserve(values.size());
    for (VType value : values) {
        auto item = ItemOf(value, classes);
        // One failure drops the whole list, but constants appended for earlier items stay in the
        // pool.
        if (!item) return std::nullopt;
        items.push_back(*item);
    }
    return items;
}

}  // namespace

// Matches by the name's text. The pointers belong to `code` and last only as long as its
// attributes do.
std::vector<const attribute_info*> StackMapTableAttributes(const CAttrCode& code, const ConstantPool& pool) {
    std::vector<const attribute_info*> found;
    for (const auto& attribute : code.Attributes()) {
        const CONSTANT_Utf8_info* name = Utf8At(pool, attribute->NameIndex());
        if (name && name->String() == kStackMapTableName) found.push_back(attribute.get());
    }
    return found;
}

std::vector<OffsetFrame> ReadStackMapFrames(MethodContext& context, const CodeLayout& layout,
                                            const FrameState& initial) {
    const auto attributes = StackMapTableAttributes(context.code, context.pool);
    if (attributes.empty()) return {};
    if (attributes.size() > 1) Refuse(0, "Multiple StackMapTable attributes");
    const auto* body = attributes.front()->BodyAs<CAttrUnknown>();
    if (!body) FormatError(0, "unreadable attribute");
    StackMapParse parse = ParseStackMapTable(body->Bytes());
    if (!parse.error.empty()) FormatError(0, parse.error);

    const std::size_t max_locals = context.code.MaxLocals();
    // Entries are coded against the previous frame, and the first against the method's initial
    // one. Its padding has to go, or a chop would remove Tops instead of real locals. With words
    // [this, Long, Top, Top, Top] the values become [this, Long, Top, Top], then [this, Long], and
    // chopping one leaves [this].
    std::vector<VType> locals = ValuesOf(initial.locals);
    while (!locals.empty() && locals.back().kind == TypeKind::kTop) locals.pop_back();
    std::vector<OffsetFrame> frames;
    frames.reserve(parse.entries.size());
    const std::vector<std::size_t> offsets = FrameOffsets(parse.entries);
    for (std::size_t i = 0; i < parse.entries.size(); ++i) {
        const StackMapEntry& entry = parse.entries[i];
        const std::size_t offset = offsets[i];
        // Refused before the frame is used, so callers may look up the instruction of a returned
        // frame without checking again.
        if (!layout.IndexAt(offset)) Refuse(offset, "StackMapTable error: bad offset");
        auto types = [&](const std::vector<VerificationItem>& items) {
            std::vector<VType> values;
            for (const VerificationItem& item : items) values.push_back(TypeOfItem(context, layout, item, offset));
            return values;
        };
        const std::uint8_t type = entry.frame_type;
        std::vector<VType> stack;
        if (type >= kChopFirst && type < kSameFrameExtended) {
            // The type byte holds the count: 250 chops one local and 248 chops three. A Long
            // counts once although it fills two words.
            const std::size_t chop = kSameFrameExtended - type;
            if (chop > locals.size()) FormatError(offset, "bad type array size");
            locals.resize(locals.size() - chop);
        } else if (type > kSameFrameExtended && type <= kAppendLast) {
            for (VType value : types(entry.locals)) locals.push_back(value);
        } else if (type == kFullFrame) {
            // A full frame replaces the running locals, so later chops and appends count from this
            // list.
            locals = types(entry.locals);
            stack = types(entry.stack);
        } else {
            // The remaining types leave the locals as they were and take over whatever stack the
            // entry carries.
            stack = types(entry.stack);
        }
        OffsetFrame frame{offset, {}};
        AppendWords(frame.frame.locals, locals);
        AppendWords(frame.frame.stack, stack);
        // Sizes are compared in words and before the padding below, since resize would silently
        // cut off the locals beyond max_locals.
        if (frame.frame.locals.size() > max_locals) FormatError(offset, "bad type array size");
        if (frame.frame.stack.size() > context.max_stack) FormatError(offset, "bad type array size");
        frame.frame.locals.resize(max_locals, VType::Top());
        // The table has no flag for an unfinished constructor call, so it is derived from an
        // UninitializedThis among the locals.
        for (VType value : frame.frame.locals) {
            if (value.kind == TypeKind::kUninitializedThis) frame.frame.this_uninit = true;
        }
        frames.push_back(std::move(frame));
    }
    return frames;
}

// Walks the pool downwards so that the lowest index is written last and wins: with Class entries 7
// and 12 of one name, 12 is stored first and 7 then replaces it. Index 0 is not visited, which
// leaves 0 free to mean failure.
ClassConstants::ClassConstants(ConstantPool& pool, TypeLattice& lattice) : pool_(pool), lattice_(lattice) {
    for (std::size_t index = pool.size(); index-- > 1;) {
        if (auto name = ClassNameAt(pool, index)) indexes_[lattice.Intern(*name)] = static_cast<std::uint16_t>(index);
    }
}

// Tries the map, then a Class on an existing Utf8 of that name, then a Class on a new Utf8. The
// linear search runs only for names the map lacks.
std::uint16_t ClassConstants::IndexOf(std::uint32_t name_id) {
    if (auto found = indexes_.find(name_id); found != indexes_.end()) return found->second;
    const std::string& name = lattice_.Name(name_id);
    std::uint16_t utf8 = 0;
    for (std::size_t index = 1; index < pool_.size() && utf8 == 0; ++index) {
        const CONSTANT_Utf8_info* entry = Utf8At(pool_, index);
        if (entry && entry->String() == name) utf8 = static_cast<std::uint16_t>(index);
    }
    if (utf8 == 0) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(name.data());
        utf8 = AppendConstant(pool_, std::make_unique<CONSTANT_Utf8_info>(nullptr, std::span(bytes, name.size())));
        if (utf8 == 0) return 0;
    }
    const std::uint16_t index = AppendConstant(pool_, std::make_unique<CONSTANT_U16_info>(nullptr, kTagClass, utf8));
    // A failure is not remembered, so a later call tries again. A Utf8 appended just before stays
    // in the pool even if the Class no longer fits.
    if (index != 0) indexes_[name_id] = index;
    return index;
}

// Nothing is trimmed here: locals padded with Top up to max_locals give a Top item for each
// padding word, so [Integer, Top, Top] becomes three items.
std::optional<std::vector<VerificationItem>> LocalItems(const FrameState& frame, ClassConstants& classes) {
    return ItemsOf(ValuesOf(frame.locals), classes);
}

std::optional<std::vector<VerificationItem>> StackItems(const FrameState& frame, ClassConstants& classes) {
    return ItemsOf(ValuesOf(frame.stack), classes);
}

}  // namespace vel
