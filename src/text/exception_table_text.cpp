/*
 * Formats the exception table's rows for display and carries edited texts back into an entry.
 * Going out, program counters become four hexadecimal digits and the catch type a text from the
 * constant pool. Coming back, StoreExceptionEntry reads each counter with ParseProgramCounter,
 * which accepts what ProgramCounterText writes.
 */
#include "text/exception_table_text.h"

#include <algorithm>
#include <optional>

#include "base/number_parse.h"
#include "text/constant_text.h"
#include "text/number_format.h"

namespace vel {

namespace {

constexpr std::size_t kMaxTypeLength = 511;

std::u16string Hex4(std::uint16_t value) {
    std::u16string text;
    AppendHex(text, value, 4);
    return text;
}

// Index 0 names no constant, so it is answered before the pool is asked.
std::u16string CatchTypeText(const exception_entry& entry, const ConstantPool& pool) {
    if (entry.CatchType() == 0) return u"any (finally statement)";
    std::u16string text = ConstantEntryText(pool, entry.CatchType(), true).value_or(u"error");
    if (text.size() > kMaxTypeLength) text.resize(kMaxTypeLength);
    return text;
}

}  // namespace

std::vector<ExceptionTableRow> ExceptionTableRows(const CAttrCode::ExceptionTable& table, const ConstantPool& pool) {
    std::vector<ExceptionTableRow> rows;
    rows.reserve(table.size());
    for (const auto& entry : table) {
        rows.push_back({Hex4(entry->StartPc()), Hex4(entry->EndPc()), Hex4(entry->HandlerPc()),
                        CatchTypeText(*entry, pool)});
    }
    return rows;
}

std::u16string ProgramCounterText(std::uint16_t pc) { return u"0x" + Hex4(pc); }

std::optional<std::uint16_t> ParseProgramCounter(std::u16string_view text) {
    if (text.size() < 3 || text[0] != u'0' || (text[1] != u'x' && text[1] != u'X')) return std::nullopt;
    std::u16string_view digits = text.substr(2);
    auto is_hex = [](char16_t c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    };
    // Cuts at the first character that is no digit: "0x1F (31)" leaves "1F".
    digits = digits.substr(0, static_cast<std::size_t>(std::find_if_not(digits.begin(), digits.end(), is_hex) -
                                                       digits.begin()));
    std::optional<std::uint64_t> value = ParseHexDigits(digits, 0xFFFFFFFFu);
    if (!value) return std::nullopt;
    // A longer value keeps its low half: "0x12345" gives 0x2345.
    return static_cast<std::uint16_t>(*value & 0xFFFFu);
}

bool StoreExceptionEntry(exception_entry& entry, const ExceptionEntryTexts& texts) {
    bool stored = false;
    auto store = [&](std::u16string_view text, void (exception_entry::*set)(std::uint16_t)) {
        // A text that does not parse leaves its own field as it was and does not stop the others.
        if (std::optional<std::uint16_t> pc = ParseProgramCounter(text)) {
            (entry.*set)(*pc);
            stored = true;
        }
    };
    store(texts.start_pc, &exception_entry::SetStartPc);
    store(texts.end_pc, &exception_entry::SetEndPc);
    store(texts.handler_pc, &exception_entry::SetHandlerPc);
    // Tests for a chosen row, not for a non-zero index, so that 0 can be stored too.
    if (texts.catch_type) {
        entry.SetCatchType(*texts.catch_type);
        stored = true;
    }
    return stored;
}

}  // namespace vel
