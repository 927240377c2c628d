#pragma once
// The cells of the Code editor's exception table and the texts of the exception entry editor.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/code_attribute.h"
#include "model/constant_pool.h"

namespace vel {

// The columns of the exception table, with their titles.
enum ExceptionTableColumn { kStartColumn, kEndColumn, kHandlerColumn, kTypeColumn, kExceptionTableColumns };
inline constexpr std::array<std::u16string_view, kExceptionTableColumns> kExceptionTableTitles{u"Start", u"End",
                                                                                                u"Handler", u"Type"};

// One entry of the table: its cells in column order.
using ExceptionTableRow = std::array<std::u16string, kExceptionTableColumns>;

// One row per entry, in table order: "%04X" of start, end and handler, then the catch type: "any
// (finally statement)" for 0, the Class entry's row text with its kind label, or "error". A catch
// type text holds at most 511 characters.
std::vector<ExceptionTableRow> ExceptionTableRows(const CAttrCode::ExceptionTable& table, const ConstantPool& pool);

// A PC as the exception entry editor shows it: "0x%04X".
std::u16string ProgramCounterText(std::uint16_t pc);

// A PC typed in the exception entry editor: "0x" or "0X" and hexadecimal digits (what follows the
// digits is ignored); the low 16 bits of the value. None for a text that does not start that way
// or whose value passes 32 bits.
std::optional<std::uint16_t> ParseProgramCounter(std::u16string_view text);

// The texts of the exception entry editor.
struct ExceptionEntryTexts {
    std::u16string_view start_pc;
    std::u16string_view end_pc;
    std::u16string_view handler_pc;
    std::optional<std::uint16_t> catch_type;  // the chosen row's index; none when no row is chosen
};

// Stores every PC text that parses and the chosen catch type into `entry`. True when anything was
// stored (the class counts as modified then, even when the values stay the same).
bool StoreExceptionEntry(exception_entry& entry, const ExceptionEntryTexts& texts);

}  // namespace vel
