#include "text/exception_table_text.h"

#include <algorithm>

#include "base/number_parse.h"
#include "text/constant_text.h"
#include "text/number_format.h"

namespace vel {

namespace {

constexpr std::size_t kMaxRowLength = 511;

std::u16string EntryRow(const exception_entry& entry, const ConstantPool& pool) {
    std::u16string row;
    AppendHex(row, entry.StartPc(), 4);
    row += u"  | ";
    AppendHex(row, entry.EndPc(), 4);
    row += u" | ";
    AppendHex(row, entry.HandlerPc(), 4);
    row += u"    | ";
    if (entry.CatchType() == 0) {
        row += u"any (finally statement)";
    } else {
        row += ConstantEntryText(pool, entry.CatchType(), true).value_or(u"error");
    }
    if (row.size() > kMaxRowLength) row.resize(kMaxRowLength);
    return row;
}

}  // namespace

std::vector<std::u16string> ExceptionTableRows(const CAttrCode::ExceptionTable& table, const ConstantPool& pool) {
    std::vector<std::u16string> rows{kExceptionTableHeader, u""};
    std::size_t longest = 0;
    for (const auto& entry : table) {
        rows.push_back(EntryRow(*entry, pool));
        longest = std::max(longest, rows.back().size());
    }
    rows[1].assign(longest, u'-');
    return rows;
}

std::u16string ProgramCounterText(std::uint16_t pc) {
    std::u16string text = u"0x";
    AppendHex(text, pc, 4);
    return text;
}

std::optional<std::uint16_t> ParseProgramCounter(std::u16string_view text) {
    if (text.size() < 3 || text[0] != u'0' || (text[1] != u'x' && text[1] != u'X')) return std::nullopt;
    std::u16string_view digits = text.substr(2);
    auto is_hex = [](char16_t c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    };
    digits = digits.substr(0, static_cast<std::size_t>(std::find_if_not(digits.begin(), digits.end(), is_hex) -
                                                       digits.begin()));
    std::optional<std::uint64_t> value = ParseHexDigits(digits, 0xFFFFFFFFu);
    if (!value) return std::nullopt;
    return static_cast<std::uint16_t>(*value & 0xFFFFu);
}

bool StoreExceptionEntry(exception_entry& entry, const ExceptionEntryTexts& texts) {
    bool stored = false;
    auto store = [&](std::u16string_view text, void (exception_entry::*set)(std::uint16_t)) {
        if (std::optional<std::uint16_t> pc = ParseProgramCounter(text)) {
            (entry.*set)(*pc);
            stored = true;
        }
    };
    store(texts.start_pc, &exception_entry::SetStartPc);
    store(texts.end_pc, &exception_entry::SetEndPc);
    store(texts.handler_pc, &exception_entry::SetHandlerPc);
    if (texts.catch_type) {
        entry.SetCatchType(*texts.catch_type);
        stored = true;
    }
    return stored;
}

}  // namespace vel
