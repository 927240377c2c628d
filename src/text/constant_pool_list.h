#pragma once
// The rows of the constant pool list: which entries pass the kind filter and the live search, the
// text of each row, the entry behind a row, and which commands of the row's menu are greyed.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/constant_pool.h"

namespace vel {

struct ConstantKindFilter {
    std::u16string_view label;
    std::uint8_t tag;  // 0 lets every kind pass
};

// The kind filter's choices in the order of its drop-down list.
inline constexpr std::array<ConstantKindFilter, 18> kConstantKindFilters{{
    {u"All Items", 0},
    {u"CONSTANT_Utf8", kTagUtf8},
    {u"CONSTANT_Integer", kTagInteger},
    {u"CONSTANT_Float", kTagFloat},
    {u"CONSTANT_Long", kTagLong},
    {u"CONSTANT_Double", kTagDouble},
    {u"CONSTANT_Class", kTagClass},
    {u"CONSTANT_String", kTagString},
    {u"CONSTANT_Fieldref", kTagFieldref},
    {u"CONSTANT_Methodref", kTagMethodref},
    {u"CONSTANT_InterfaceMethodref", kTagInterfaceMethodref},
    {u"CONSTANT_NameAndType", kTagNameAndType},
    {u"CONSTANT_MethodHandle", kTagMethodHandle},
    {u"CONSTANT_MethodType", kTagMethodType},
    {u"CONSTANT_Dynamic", kTagDynamic},
    {u"CONSTANT_InvokeDynamic", kTagInvokeDynamic},
    {u"CONSTANT_Module", kTagModule},
    {u"CONSTANT_Package", kTagPackage},
}};

// The tag of a filter position; 0 (every kind) for a position outside the list or none (-1).
std::uint8_t FilterTagAt(int position);

// Rows are cut to this many characters.
inline constexpr std::size_t kPoolRowLimit = 512;

// Lower-cases the letters A to Z and nothing else: the case-insensitive search folds no accented or
// non-Latin letters.
void LowerAsciiLetters(std::u16string& text);

// The row of the entry at `index`: its index prefix ("%04X: " or "%04d: "), kind label and value,
// cut to kPoolRowLimit characters; "##ERROR##" when the row cannot be made.
void PoolRowText(const ConstantPool& pool, std::size_t index, bool hex_indexes, std::u16string& row);

struct PoolRowQuery {
    std::uint8_t filter_tag = 0;
    // Matched anywhere in the row text, index prefix and kind label included; empty lets every
    // row pass.
    std::u16string_view search{};
    bool case_sensitive = false;
    bool hex_indexes = false;
};

// The constant pool index of every row, in row order: the entries from index 1 to the end of the
// pool as it is now (entries appended since the class was read included), leaving out the slot
// after a Long or Double and every entry that the query does not let pass.
std::vector<std::uint16_t> ListPoolRows(const ConstantPool& pool, const PoolRowQuery& query);

// The constant pool index behind `row`; none for no row (-1), a row beyond the rows, or an index
// the pool no longer has.
std::optional<std::uint16_t> PoolIndexOfRow(std::span<const std::uint16_t> rows, const ConstantPool& pool, int row);

// The Python commands of the row menu that are greyed. With no entry selected nothing is; without a
// loaded bridge (version 0) both are; otherwise "Run Python Script" is unless the entry is a Utf8 or
// String entry.
struct PoolMenuGreying {
    bool run_script = false;
    bool run_script_on_all = false;
    bool operator==(const PoolMenuGreying&) const = default;
};
PoolMenuGreying PoolMenuGreyed(const ConstantPool& pool, std::optional<std::uint16_t> selected, int python_version);

}  // namespace vel
