/*
 * Builds the rows of a code listing and answers questions about them. CodeListingRows makes the
 * rows from the bytes; the other functions work on that vector and address rows by their position
 * in it. Row numbers therefore hold only for the listing they came from, and a changed code needs
 * new rows.
 */
#include "text/code_listing.h"

#include "bytecode/instruction_walk.h"
#include "text/hex_bytes.h"
#include "text/instruction_text.h"
#include "text/number_format.h"

namespace vel {

std::vector<CodeListingRow> CodeListingRows(std::span<const std::uint8_t> code, const ConstantPool* pool) {
    std::vector<CodeListingRow> rows;
    ForEachCodeStep(code, [&](const CodeStep& step) {
        CodeListingRow& row = rows.emplace_back();
        row.offset = step.offset;
        AppendHex(row.address, static_cast<std::uint32_t>(step.offset), 8);
        row.hex = BytesToHexText(code.subspan(step.offset, step.length));
        if (step.instruction) {
            AppendInstructionText(row.text, *step.instruction, pool);
        } else if (step.fault == DecodeFault::kRunsPastEnd) {
            // Only an instruction that runs past the end gets this text; every other fault reads
            // as an unknown opcode.
            row.text = kNoInstructionText;
        } else {
            row.text = kUnknownOpcodeText;
        }
    });
    return rows;
}

std::optional<std::u16string> CodeRowsCopyText(const std::vector<CodeListingRow>& listing,
                                               std::span<const std::size_t> rows, unsigned columns) {
    if (rows.empty() || (columns & (kAddressColumn | kHexColumn | kInstructionColumn)) == 0) return std::nullopt;
    std::u16string text;
    for (std::size_t index : rows) {
        // at() throws for a row number outside the listing.
        const CodeListingRow& row = listing.at(index);
        if (columns & kAddressColumn) text.append(row.address).push_back(u'\t');
        if (columns & kHexColumn) text.append(row.hex).push_back(u'\t');
        if (columns & kInstructionColumn) text.append(row.text);
        text.append(u"\r\n");
    }
    return text;
}

std::optional<std::size_t> FindCodeRow(const std::vector<CodeListingRow>& listing, std::optional<std::size_t> current,
                                       const ListSearch& search) {
    const std::size_t count = listing.size();
    if (count == 0 || search.text.empty()) return std::nullopt;
    const std::size_t step = search.backward ? count - 1 : 1;  // one row back is count - 1 rows on
    // The modulo makes one formula serve both directions: with 5 rows, going back from row 0 gives
    // (0 + 4) % 5 = 4, then 3, 2, 1 and 0. It also folds an outdated `current` into range.
    std::size_t row = current ? (*current % count + step) % count : (search.backward ? count - 1 : 0);
    for (std::size_t visited = 0; visited < count; ++visited, row = (row + step) % count) {
        const CodeListingRow& r = listing[row];
        if (RowContains(r.address, search) || RowContains(r.hex, search) || RowContains(r.text, search)) return row;
    }
    return std::nullopt;
}

std::optional<CodeRange> SelectedCodeRange(const std::vector<CodeListingRow>& listing,
                                           std::span<const std::size_t> selected, std::size_t code_length) {
    if (selected.empty() || selected.front() >= listing.size()) return std::nullopt;
    std::size_t last = selected.front();
    // Selecting rows 2, 3, 4 and 7 stops at 4, so the range ends at the offset of row 5 and row 7
    // is ignored.
    for (std::size_t next : selected.subspan(1)) {
        if (next != last + 1) break;
        last = next;
    }
    const std::size_t end = last + 1 < listing.size() ? listing[last + 1].offset : code_length;
    return CodeRange{listing[selected.front()].offset, end};
}

}  // namespace vel
