#pragma once
// Lookups and additions on a constant pool. Every lookup checks that the index is inside the pool,
// that its slot holds an entry and that the entry has the expected tag; any failed check means
// "no such entry". New entries are only ever appended, so indexes held anywhere stay valid.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "model/constant_pool_entry.h"
#include "model/exact_cast.h"

namespace vel {

// The entry at `index`, or null when the index is outside the pool or the slot is empty.
inline const cp_info* ConstantAt(const ConstantPool& pool, std::size_t index) {
    return index < pool.size() ? pool[index].get() : nullptr;
}
inline cp_info* ConstantAt(ConstantPool& pool, std::size_t index) {
    return const_cast<cp_info*>(ConstantAt(std::as_const(pool), index));
}

// The entry at `index` when it has `tag` and is of class `Entry`; null otherwise.
template <typename Entry>
const Entry* ConstantAs(const ConstantPool& pool, std::size_t index, std::uint8_t tag) {
    const cp_info* entry = ConstantAt(pool, index);
    if (!entry || entry->tag() != tag) return nullptr;
    return ExactCast<const Entry>(entry);
}
template <typename Entry>
Entry* ConstantAs(ConstantPool& pool, std::size_t index, std::uint8_t tag) {
    return const_cast<Entry*>(ConstantAs<Entry>(std::as_const(pool), index, tag));
}

inline const CONSTANT_Utf8_info* Utf8At(const ConstantPool& pool, std::size_t index) {
    return ConstantAs<CONSTANT_Utf8_info>(pool, index, kTagUtf8);
}

// Whether the entry occupies two slots (Long and Double).
inline bool TakesTwoSlots(std::uint8_t tag) { return tag == kTagLong || tag == kTagDouble; }

// The most slots a constant pool can have: constant_pool_count is a u2, so the last index is 65,534.
inline constexpr std::size_t kMaxConstantPoolSlots = 0xFFFF;

// Appends `entry` and gives its index; a Long or Double gets the empty slot after it too. An
// empty pool first gets its unused slot 0, and a pool that ends in a Long or Double without its
// empty slot (a class file may end its pool so) gets that slot first, so that the new entry is
// never put where it would not be written. 0, with nothing appended, when the entry has its error
// flag set or the pool would pass kMaxConstantPoolSlots.
std::uint16_t AppendConstant(ConstantPool& pool, std::unique_ptr<cp_info> entry);

// The smallest index from 1 whose entry has `tag`; 0 when there is none.
std::uint16_t FindTag(const ConstantPool& pool, std::uint8_t tag);

// The smallest index from 1 of a Utf8 entry whose bytes are the modified UTF-8 of `text`; 0 when there
// is none or `text` is empty of meaning (none given).
std::uint16_t FindUtf8(const ConstantPool& pool, std::optional<std::u16string_view> text);

// FindUtf8, or a new Utf8 entry appended by AppendConstant and its index. 0, with nothing
// appended, when no text is given, the entry cannot be built (more than kMaxUtf8Bytes) or the pool
// is full.
std::uint16_t FindOrAddUtf8(ConstantPool& pool, std::optional<std::u16string_view> text, CLogger* logger);

// The Utf8 entry that the entry's first u16 value points to (the name of a Class, the string of a
// String, the class of a member reference, the name of a NameAndType); null when there is none.
const CONSTANT_Utf8_info* Utf8OfFirstValue(const cp_info* entry, const ConstantPool& pool);
// The same for the second u16 value (the name-and-type of a member reference, the descriptor of a
// NameAndType).
const CONSTANT_Utf8_info* Utf8OfSecondValue(const cp_info* entry, const ConstantPool& pool);

// The decoded texts of those Utf8 entries; none when there is no such entry.
std::optional<std::u16string> TextOfFirstValue(const cp_info* entry, const ConstantPool& pool);
std::optional<std::u16string> TextOfSecondValue(const cp_info* entry, const ConstantPool& pool);

}  // namespace vel
