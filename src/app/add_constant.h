#pragma once
// Adding a constant pool entry: the kinds offered and the placeholder appended for the kind chosen
// (to a draft of the pool, whose editor then gives it its value).
// New entries are only ever appended, so every index held elsewhere keeps its meaning.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/logger.h"
#include "model/constant_pool.h"

namespace vel {

// The kinds the add dialog offers, in the order of its list: every kind this program knows
// (kConstantTagNames), with their display names.
std::vector<const ConstantTagName*> AddableKinds();

inline constexpr std::u16string_view kAddUtf8FirstMessage = u"You've to add CONSTANT_Utf8 object first.";
inline constexpr std::u16string_view kAddClassFirstMessage = u"You've to add CONSTANT_Class object first.";
inline constexpr std::u16string_view kAddNameAndTypeFirstMessage = u"You've to add CONSTANT_NameAndType object first.";
inline constexpr std::u16string_view kAddMethodrefFirstMessage = u"You've to add CONSTANT_Methodref object first.";
inline constexpr std::u16string_view kPoolFullMessage =
    u"The constant pool is full: a class file holds at most 65535 constant pool slots.";

// Where the placeholder was appended.
struct AppendedPlaceholder {
    std::uint16_t index;      // where the new entry is
    std::size_t size_before;  // the pool's slot count before anything was appended
};

struct PlaceholderResult {
    std::optional<AppendedPlaceholder> appended;  // none: refused, nothing appended
    // Infos to show, in order, for a refusal: every kind the new entry needs and the pool lacks, or
    // that the pool is full.
    std::vector<std::u16string_view> messages;
};

// Appends the placeholder of `tag`: an empty Utf8, a zero number, or an entry whose indexes name
// the first entries of the kinds they need. Refused, with nothing appended, when the pool lacks a
// kind the entry needs (Utf8, Class, NameAndType, Methodref), or when the pool would pass 65,535
// slots (the padding a pool ending in a Long or Double may need included).
PlaceholderResult AppendPlaceholder(ConstantPool& pool, std::uint8_t tag, CLogger* logger);

}  // namespace vel
