// The exception table cells of the Code editor, the PC texts of the exception entry editor and the
// value editor's numbers.

#include <gtest/gtest.h>

#include "pool_builder.h"
#include "text/decimal_value.h"
#include "text/exception_table_text.h"

namespace vel {
namespace {

// The PCs are shown as four hexadecimal digits. Catch type 0 is how a class file marks a handler
// for everything, so it gets a wording of its own and no pool lookup.
TEST(ExceptionTableRows, OneRowOfCellsPerEntry) {
    test::PoolBuilder pool;
    const std::uint16_t exception = pool.Class(u"java/lang/Exception");
    const std::uint16_t utf8 = pool.Utf8(u"not a class");
    CAttrCode::ExceptionTable table;
    table.push_back(std::make_unique<exception_entry>(nullptr, &pool.pool(), 0x0000, 0x0010, 0x0013, 0));
    table.push_back(std::make_unique<exception_entry>(nullptr, &pool.pool(), 0x0001, 0xABCD, 0x0100, exception));
    // Index 999 is past the pool. The row is still built with its PCs, and only the type cell says
    // error.
    table.push_back(std::make_unique<exception_entry>(nullptr, &pool.pool(), 2, 3, 4, 999));
    table.push_back(std::make_unique<exception_entry>(nullptr, &pool.pool(), 2, 3, 4, utf8));
    EXPECT_EQ(ExceptionTableRows(table, pool.pool()),
              (std::vector<ExceptionTableRow>{
                  {u"0000", u"0010", u"0013", u"any (finally statement)"},
                  {u"0001", u"ABCD", u"0100", u"CONSTANT_Class : java/lang/Exception"},
                  {u"0002", u"0003", u"0004", u"error"},
                  // A non-Class entry with a row text shows it.
                  {u"0002", u"0003", u"0004", u"CONSTANT_Utf8 : not a class"},
              }));
    EXPECT_EQ(kExceptionTableTitles, (std::array<std::u16string_view, 4>{u"Start", u"End", u"Handler", u"Type"}));
}

TEST(ExceptionTableRows, EmptyTableHasNoRows) {
    test::PoolBuilder pool;
    EXPECT_TRUE(ExceptionTableRows({}, pool.pool()).empty());
}

TEST(ExceptionTableRows, LongCatchTypeIsCut) {
    test::PoolBuilder pool;
    const std::uint16_t long_class = pool.Class(std::u16string(600, u'a'));
    CAttrCode::ExceptionTable table;
    table.push_back(std::make_unique<exception_entry>(nullptr, &pool.pool(), 0, 1, 2, long_class));
    std::vector<ExceptionTableRow> rows = ExceptionTableRows(table, pool.pool());
    ASSERT_EQ(rows.size(), 1u);
    // The whole cell would have 617 characters: 17 for the kind and separator, 600 for the name.
    // The cut applies to the cell, so 494 characters of the name remain.
    EXPECT_EQ(rows[0][kTypeColumn].size(), 511u);
    EXPECT_TRUE(rows[0][kTypeColumn].starts_with(u"CONSTANT_Class : aaa"));
}

// Parsing needs 0x or 0X with at least one digit after it and stops at the first character that is
// no hexadecimal digit, so 0x12zz gives 0x12. A value past 16 bits keeps its low half, 0x12345
// becoming 0x2345, but 0x100000000, past 32 bits, is refused.
TEST(ProgramCounterText, ShowAndParse) {
    EXPECT_EQ(ProgramCounterText(0x12), u"0x0012");
    EXPECT_EQ(ProgramCounterText(0xFFFF), u"0xFFFF");
    struct Case {
        std::u16string_view text;
        std::optional<std::uint16_t> pc;
    } cases[] = {
        {u"0x12", 0x12},   {u"0X00ab", 0xAB},   {u"0x12345", 0x2345}, {u"0x12zz", 0x12},
        {u"12", std::nullopt}, {u"0x", std::nullopt}, {u"", std::nullopt},  {u"0xg", std::nullopt},
        {u"0x100000000", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        EXPECT_EQ(ParseProgramCounter(c.text), c.pc);
    }
}

// Stricter than ParseProgramCounter: blanks around the number are accepted, but a sign, an
// exponent or a trailing letter refuses the whole text, and 65536 is refused instead of wrapping
// to 0. The case of twenty nines overflows even 64 bits.
TEST(DecimalValue, RefusedPastTheField) {
    struct Case {
        std::u16string_view text;
        std::optional<std::uint32_t> value;
    } cases[] = {
        {u"0", 0u},          {u"65535", 65535u},      {u" 12 ", 12u},          {u"65536", std::nullopt},
        {u"70000", std::nullopt}, {u"-1", std::nullopt}, {u"1e3", std::nullopt}, {u"", std::nullopt},
        {u"12a", std::nullopt}, {u"99999999999999999999", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        EXPECT_EQ(ParseDecimalValue(c.text, kMaxU2Value), c.value);
    }
    EXPECT_EQ(DecimalValueRangeMessage(kMaxU2Value), u"Enter a whole number from 0 to 65535.");
}

}  // namespace
}  // namespace vel

namespace vel {
namespace {

// Each field is stored on its own: a text that doesn't parse, or a missing catch type, keeps the
// old number while the others change. In the third case 12 lacks its 0x, so start stays 1 while
// end becomes 0x20. The result is true once one field is taken, even with its old value.
TEST(StoreExceptionEntry, FieldByField) {
    struct Case {
        const char* name;
        ExceptionEntryTexts texts;
        bool stored;
        std::array<std::uint16_t, 4> fields;  // start, end, handler, catch type
    } cases[] = {
        {"unchanged texts still store", {u"0x0001", u"0x0002", u"0x0003", 4}, true, {1, 2, 3, 4}},
        {"new values", {u"0x10", u"0x20", u"0x0030", 0}, true, {0x10, 0x20, 0x30, 0}},
        {"a text that does not parse keeps its field", {u"12", u"0x20", u"zz", std::nullopt}, true, {1, 0x20, 3, 4}},
        {"nothing parses, no catch type", {u"1", u"", u"x", std::nullopt}, false, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exception_entry entry(nullptr, nullptr, 1, 2, 3, 4);
        EXPECT_EQ(StoreExceptionEntry(entry, c.texts), c.stored);
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ((std::array<std::uint16_t, 4>{entry.StartPc(), entry.EndPc(), entry.HandlerPc(), entry.CatchType()}),
                  c.fields);
    }
}

}  // namespace
}  // namespace vel
