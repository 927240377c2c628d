#pragma once
// The rows of the code listing: one per instruction of a method's code, each with its address, its
// bytes in hex and its instruction text; and what the listing's commands make of them (the copied
// text, the row a search finds, the code range of a selection).

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "model/constant_pool.h"
#include "text/list_row_search.h"

namespace vel {

inline constexpr char16_t kUnknownOpcodeText[] = u"#UNKNOWN OPCODE#";
inline constexpr char16_t kNoInstructionText[] = u"#Error#";

struct CodeListingRow {
    std::size_t offset = 0;
    std::u16string address;  // "%08X" of the offset
    std::u16string hex;      // the instruction's bytes, as far as the code holds them
    std::u16string text;     // the instruction text, or one of the texts above
};

// One row per step of the instruction walk. Bytes that do not decode are listed one at a time as
// "#UNKNOWN OPCODE#"; an instruction cut off by the end of the code shows the bytes that exist and
// "#Error#". Constant pool operands are resolved with `pool` when one is given.
std::vector<CodeListingRow> CodeListingRows(std::span<const std::uint8_t> code, const ConstantPool* pool);

// The columns a copy takes, as the column chooser returns them.
enum CodeColumns : unsigned {
    kAddressColumn = 1,
    kHexColumn = 2,
    kInstructionColumn = 4,
};

// The copied text of `rows` (row numbers in listing order): for each row the chosen columns' texts,
// the address and the hex text each followed by a tab, then CR LF. None when there is no row or no
// column.
std::optional<std::u16string> CodeRowsCopyText(const std::vector<CodeListingRow>& listing,
                                               std::span<const std::size_t> rows, unsigned columns);

// The row found by one pass over the listing from the row after (backward: before) `current`, with
// wrap-around, ending at `current` itself; from row 0 (backward: the last row) without one. A row
// matches when any of its three texts contains the search text. None for an empty listing, an empty
// search text or no match.
std::optional<std::size_t> FindCodeRow(const std::vector<CodeListingRow>& listing, std::optional<std::size_t> current,
                                       const ListSearch& search);

struct CodeRange {
    std::size_t start = 0;
    std::size_t end = 0;
};

// The code range that a selection of rows covers for a new exception handler: from the first
// selected row's offset to the offset of the row after the run of consecutive selected rows that
// starts there (the code length after the last row). `selected` is in ascending order; none when
// it is empty.
std::optional<CodeRange> SelectedCodeRange(const std::vector<CodeListingRow>& listing,
                                           std::span<const std::size_t> selected, std::size_t code_length);

}  // namespace vel
