/*
 * Converts number constants between their stored bits and the decimal and hexadecimal texts of an
 * editor. All four kinds travel as one 64-bit value, with 32-bit kinds zero-extended in the low
 * half, so the functions can compare and pass bits without regard to kind. The usual path is
 * ValueKindOf, ValueBits and the two form functions for display, then SavedValueBits and
 * StoreValueBits to write back.
 */
#include "text/constant_value_edit.h"

#include <bit>
#include <cmath>

#include "base/number_parse.h"
#include "model/exact_cast.h"
#include "text/number_format.h"

namespace vel {

namespace {

bool Wide(ValueKind kind) { return kind == ValueKind::kLong || kind == ValueKind::kDouble; }

bool IsNaN(ValueKind kind, std::uint64_t bits) {
    switch (kind) {
    case ValueKind::kFloat: return std::isnan(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
    case ValueKind::kDouble: return std::isnan(std::bit_cast<double>(bits));
    default: return false;
    }
}

}  // namespace

std::optional<ValueKind> ValueKindOf(const cp_info* entry) {
    if (!entry) return std::nullopt;
    switch (entry->tag()) {
    // Integer and Float share one entry class, as do Long and Double, so the tag decides the kind
    // and the cast confirms the layout.
    case kTagInteger: return ExactCast<const CONSTANT_U32_info>(entry) ? std::optional(ValueKind::kInteger) : std::nullopt;
    case kTagFloat: return ExactCast<const CONSTANT_U32_info>(entry) ? std::optional(ValueKind::kFloat) : std::nullopt;
    case kTagLong: return ExactCast<const CONSTANT_U32U32_info>(entry) ? std::optional(ValueKind::kLong) : std::nullopt;
    case kTagDouble:
        return ExactCast<const CONSTANT_U32U32_info>(entry) ? std::optional(ValueKind::kDouble) : std::nullopt;
    default: return std::nullopt;
    }
}

std::uint64_t ValueBits(const cp_info& entry) {
    if (const auto* narrow = ExactCast<const CONSTANT_U32_info>(&entry)) return narrow->Value();
    const auto* wide = ExactCast<const CONSTANT_U32U32_info>(&entry);
    // The first word is the high one: words 1 and 2 give 0x0000000100000002.
    return wide ? (std::uint64_t{wide->First()} << 32) | wide->Second() : 0;
}

bool StoreValueBits(cp_info& entry, std::uint64_t bits) {
    // Bits are compared rather than numbers, so changing 0.0 to -0.0 counts as a change, and so
    // does a new NaN payload.
    if (ValueBits(entry) == bits) return false;
    if (auto* narrow = ExactCast<CONSTANT_U32_info>(&entry)) {
        narrow->SetValue(static_cast<std::uint32_t>(bits));
    } else if (auto* wide = ExactCast<CONSTANT_U32U32_info>(&entry)) {
        wide->SetFirst(static_cast<std::uint32_t>(bits >> 32));
        wide->SetSecond(static_cast<std::uint32_t>(bits));
    }
    return true;
}

std::u16string DecimalForm(ValueKind kind, std::uint64_t bits) {
    std::u16string text;
    switch (kind) {
    // Narrowing to 32 bits before the signed cast makes 0xFFFFFFFF read as -1, not 4294967295.
    case ValueKind::kInteger: AppendDecimal(text, static_cast<std::int32_t>(static_cast<std::uint32_t>(bits))); break;
    case ValueKind::kFloat: AppendJavaFloat(text, std::bit_cast<float>(static_cast<std::uint32_t>(bits))); break;
    case ValueKind::kLong: AppendDecimal(text, static_cast<std::int64_t>(bits)); break;
    case ValueKind::kDouble: AppendJavaDouble(text, std::bit_cast<double>(bits)); break;
    }
    return text;
}

std::u16string HexForm(ValueKind kind, std::uint64_t bits) {
    std::u16string text;
    AppendHex(text, Wide(kind) ? bits : static_cast<std::uint32_t>(bits), Wide(kind) ? 16 : 8);
    return text;
}

std::optional<std::uint64_t> ParseDecimalForm(ValueKind kind, std::u16string_view text) {
    switch (kind) {
    case ValueKind::kInteger:
        // Going through uint32 keeps the high half zero: -1 becomes 0xFFFFFFFF. Direct sign
        // extension would set all 64 bits, and the result could never equal the hexadecimal form.
        if (auto value = ParseInt32(text)) return static_cast<std::uint32_t>(*value);
        return std::nullopt;
    case ValueKind::kFloat:
        if (auto value = ParseFloat(text)) return std::bit_cast<std::uint32_t>(*value);
        return std::nullopt;
    case ValueKind::kLong:
        if (auto value = ParseInt64(text)) return static_cast<std::uint64_t>(*value);
        return std::nullopt;
    case ValueKind::kDouble:
        if (auto value = ParseDouble(text)) return std::bit_cast<std::uint64_t>(*value);
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::uint64_t> ParseHexForm(ValueKind kind, std::u16string_view text) {
    return ParseHex(text, Wide(kind) ? UINT64_MAX : UINT32_MAX);
}

std::optional<std::uint64_t> SavedValueBits(ValueKind kind, std::u16string_view decimal, std::u16string_view hex) {
    std::optional<std::uint64_t> from_decimal = ParseDecimalForm(kind, decimal);
    std::optional<std::uint64_t> from_hex = ParseHexForm(kind, hex);
    if (!from_decimal || !from_hex) return std::nullopt;
    // For a Float, decimal 1.0 and hex 3F800000 give the same bits and agree; 0.0 with 80000000
    // does not, since that pattern is -0.0.
    if (*from_decimal == *from_hex) return from_hex;
    // IsNaN is false for Integer and Long, so differing bits of those kinds are refused.
    if (IsNaN(kind, *from_decimal) && IsNaN(kind, *from_hex)) return from_hex;
    return std::nullopt;
}

}  // namespace vel
