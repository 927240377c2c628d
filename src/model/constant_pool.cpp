/*
 * Searches a constant pool from the front and grows it only at the end. FindOrAddUtf8 tries
 * FindUtf8 first and, on a miss, hands a new entry to AppendConstant, which keeps the slots of
 * Long and Double in order. The helpers at the end turn an index stored in one entry into the Utf8
 * entry it points to and then into text. Index 0 can mean "not found" because slot 0 never holds
 * an entry.
 */
#include "model/constant_pool.h"

#include "base/modified_utf8.h"

namespace vel {

std::uint16_t FindTag(const ConstantPool& pool, std::uint8_t tag) {
    for (std::size_t i = 1; i < pool.size() && i <= 0xFFFF; ++i) {
        // Slots after a Long or Double are null, so the pointer is tested before its tag is read.
        if (pool[i] && pool[i]->tag() == tag) return static_cast<std::uint16_t>(i);
    }
    return 0;
}

std::uint16_t FindUtf8(const ConstantPool& pool, std::optional<std::u16string_view> text) {
    if (!text) return 0;
    // Every text has exactly one modified UTF-8 encoding: the entry that holds the text holds
    // those bytes (an entry with invalid bytes holds no text at all).
    const std::string encoded = Utf16ToModifiedUtf8(*text);
    for (std::size_t i = 1; i < pool.size() && i <= 0xFFFF; ++i) {
        const auto* utf8 = Utf8At(pool, i);
        if (utf8 && utf8->String() == encoded) return static_cast<std::uint16_t>(i);
    }
    return 0;
}

std::uint16_t AppendConstant(ConstantPool& pool, std::unique_ptr<cp_info> entry) {
    if (!entry || entry->error()) return 0;
    bool pad = pool.empty() || (pool.back() && TakesTwoSlots(pool.back()->tag()));
    std::size_t needed = (pad ? 1 : 0) + (TakesTwoSlots(entry->tag()) ? 2 : 1);
    // The size is compared first so that the unsigned subtraction cannot wrap. With 65,534 slots
    // used and no padding due, one slot is left: a Utf8 entry gets index 65,534, while a Long
    // needs two slots and is refused.
    if (pool.size() > kMaxConstantPoolSlots || kMaxConstantPoolSlots - pool.size() < needed) return 0;
    if (pad) pool.emplace_back();
    // Read before the move, which leaves `entry` null.
    bool two_slots = TakesTwoSlots(entry->tag());
    pool.push_back(std::move(entry));
    auto index = static_cast<std::uint16_t>(pool.size() - 1);
    if (two_slots) pool.emplace_back();
    return index;
}

std::uint16_t FindOrAddUtf8(ConstantPool& pool, std::optional<std::u16string_view> text, CLogger* logger) {
    if (!text) return 0;
    if (std::uint16_t found = FindUtf8(pool, text)) return found;
    // A text whose encoding is too long gives an entry with its error flag set, which
    // AppendConstant turns into 0.
    return AppendConstant(pool, std::make_unique<CONSTANT_Utf8_info>(*text, logger));
}

namespace {

// The u16 values of the entries that hold two indexes or one.
std::optional<std::uint16_t> FirstValue(const cp_info* entry) {
    // The class decides here, not the tag. A MethodHandle (u8, u16) and the 32-bit shapes match
    // neither cast, so their values are never taken for pool indexes.
    if (auto* one = ExactCast<const CONSTANT_U16_info>(entry)) return one->Value();
    if (auto* two = ExactCast<const CONSTANT_U16U16_info>(entry)) return two->First();
    return std::nullopt;
}

std::optional<std::uint16_t> SecondValue(const cp_info* entry) {
    if (auto* two = ExactCast<const CONSTANT_U16U16_info>(entry)) return two->Second();
    return std::nullopt;
}

std::optional<std::u16string> TextOf(const CONSTANT_Utf8_info* utf8) {
    if (!utf8) return std::nullopt;
    return utf8->Text();
}

}  // namespace

const CONSTANT_Utf8_info* Utf8OfFirstValue(const cp_info* entry, const ConstantPool& pool) {
    auto index = FirstValue(entry);
    return index ? Utf8At(pool, *index) : nullptr;
}

const CONSTANT_Utf8_info* Utf8OfSecondValue(const cp_info* entry, const ConstantPool& pool) {
    auto index = SecondValue(entry);
    return index ? Utf8At(pool, *index) : nullptr;
}

std::optional<std::u16string> TextOfFirstValue(const cp_info* entry, const ConstantPool& pool) {
    return TextOf(Utf8OfFirstValue(entry, pool));
}

std::optional<std::u16string> TextOfSecondValue(const cp_info* entry, const ConstantPool& pool) {
    return TextOf(Utf8OfSecondValue(entry, pool));
}

}  // namespace vel
