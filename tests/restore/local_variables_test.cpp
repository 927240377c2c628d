#include <gtest/gtest.h>

#include "class_builder.h"
#include "restore/local_variables.h"

namespace vel {
namespace {

using test::MethodSpec;

struct Entry {
    int start, length, slot;
    std::u16string name, descriptor;
    bool operator==(const Entry&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Entry& e) {
    return out << "{" << e.start << ", " << e.length << ", slot " << e.slot << ", "
               << std::string(e.name.begin(), e.name.end()) << ", " << std::string(e.descriptor.begin(), e.descriptor.end())
               << "}";
}

std::vector<Entry> Table(const CClassFile& klass, std::size_t method = 0) {
    const CAttrCode* code = FindCodeAttribute(*klass.Methods()[method]);
    std::vector<Entry> out;
    int tables = 0;
    for (const auto& a : code->Attributes()) {
        auto* table = a->BodyAs<CAttrLocalVariableTable>();
        if (!table) continue;
        ++tables;
        for (const auto& e : table->items()) {
            out.push_back({e->StartPc(), e->Length(), e->Index(), Utf8At(klass.Pool(), e->NameIndex())->Text(),
                           Utf8At(klass.Pool(), e->DescriptorIndex())->Text()});
        }
    }
    EXPECT_EQ(tables, 1);
    return out;
}

std::vector<Entry> Restored(std::vector<std::uint8_t> code, std::vector<std::array<std::uint16_t, 4>> handlers = {}) {
    auto klass = test::BuildClass({{u"f", u"(I)I", 0x0008, code, handlers}});
    CLogMemory messages;
    EXPECT_EQ(RestoreLocalVariables(&messages, *klass, nullptr), RestoreResult::kComplete);
    EXPECT_EQ(messages.raw(), "\r  Analysing (1/1): f...\n");
    EXPECT_TRUE(klass->Modified());
    return Table(*klass);
}

constexpr const char16_t* kObject = u"Ljava/lang/Object;";

struct LocalsCase {
    const char* label;
    std::vector<std::uint8_t> code;
    std::vector<std::array<std::uint16_t, 4>> handlers;  // start, end, handler, catch type
    std::vector<Entry> table;
};

void PrintTo(const LocalsCase& c, std::ostream* out) { *out << c.label; }

class RestoreLocalVariablesTable : public testing::TestWithParam<LocalsCase> {};

TEST_P(RestoreLocalVariablesTable, GivesTheTable) {
    EXPECT_EQ(Restored(GetParam().code, GetParam().handlers), GetParam().table);
}

// The method is 'static int f(int)': slot 0 holds the int parameter from the first instruction on.
INSTANTIATE_TEST_SUITE_P(
    Codes, RestoreLocalVariablesTable,
    testing::Values(
        // 0 iload_0, 1 iconst_1, 2 iadd, 3 ireturn
        LocalsCase{"a_parameter_is_visible_from_the_first_instruction", {0x1A, 0x04, 0x60, 0xAC}, {}, {{0, 4, 0, u"local_00", u"I"}}},
        // 0 iconst_0, 1 istore_1, 2 iload_1, 3 ireturn
        LocalsCase{"a_variable_starts_after_its_store", {0x03, 0x3C, 0x1B, 0xAC}, {}, {{2, 2, 1, u"local_01", u"I"}}},
        // 0 iconst_0, 1 istore_1, 2 iload_1, 3 pop, 4 aconst_null, 5 astore_1, 6 return: the int
        // gives up the store of the object, so that the two never touch.
        LocalsCase{"a_slot_reused_with_another_type_gets_a_second_variable",
                   {0x03, 0x3C, 0x1B, 0x57, 0x01, 0x4C, 0xB1},
                   {},
                   {{2, 3, 1, u"local_01", u"I"}, {6, 1, 1, u"local_01", kObject}}},
        // 0 iload_0, 1 ifeq 7, 4 iconst_1, 5 istore_1, 6 nop, 7 return: at 7 one path has no value.
        LocalsCase{"a_value_that_one_path_skips_ends_where_the_paths_join",
                   {0x1A, 0x99, 0x00, 0x06, 0x04, 0x3C, 0x00, 0xB1},
                   {},
                   {{0, 8, 0, u"local_00", u"I"}, {6, 1, 1, u"local_01", u"I"}}},
        // 0 iload_0, 1 ifeq 9, 4 iconst_1, 5 istore_1, 6 goto 11, 9 iconst_2, 10 istore_1,
        // 11 iload_1, 12 ireturn: both paths store an int.
        LocalsCase{"a_value_that_every_path_stores_goes_on_where_they_join",
                   {0x1A, 0x99, 0x00, 0x08, 0x04, 0x3C, 0xA7, 0x00, 0x05, 0x05, 0x3C, 0x1B, 0xAC},
                   {},
                   {{0, 13, 0, u"local_00", u"I"}, {6, 3, 1, u"local_01", u"I"}, {11, 2, 1, u"local_01", u"I"}}},
        // 0 iconst_0, 1 istore_1, 2 iinc 1 1, 5 iload_1, 6 bipush 10, 8 if_icmplt 2, 11 iload_1,
        // 12 ireturn: the back edge brings the same int.
        LocalsCase{"a_value_stored_before_a_loop_lasts_through_it",
                   {0x03, 0x3C, 0x84, 0x01, 0x01, 0x1B, 0x10, 0x0A, 0xA1, 0xFF, 0xFA, 0x1B, 0xAC},
                   {},
                   {{2, 11, 1, u"local_01", u"I"}}},
        // 0 iload_0, 1 ifle 12, 4 iconst_5, 5 istore_1, 6 iinc 0 -1, 9 goto 0, 12 iconst_0,
        // 13 ireturn: the loop head is reached first without the body's value.
        LocalsCase{"a_value_stored_in_a_loop_body_is_not_there_at_the_loop_head",
                   {0x1A, 0x9E, 0x00, 0x0B, 0x08, 0x3C, 0x84, 0x00, 0xFF, 0xA7, 0xFF, 0xF7, 0x03, 0xAC},
                   {},
                   {{0, 14, 0, u"local_00", u"I"}, {6, 6, 1, u"local_01", u"I"}}},
        // 0 iconst_0, 1 istore_1, 2 nop, 3 return, 4 iload_1 (handler of 2..3), 5 ireturn
        LocalsCase{"a_value_stored_before_a_try_is_there_in_its_handler",
                   {0x03, 0x3C, 0x00, 0xB1, 0x1B, 0xAC},
                   {{2, 3, 4, 0}},
                   {{2, 4, 1, u"local_01", u"I"}}},
        // 0 iconst_0, 1 istore_1, 2 aconst_null, 3 astore_1, 4 return, 5 astore_2 (handler of
        // 0..3), 6 return: in the handler slot 1 may hold nothing, an int or an object.
        LocalsCase{"a_value_stored_inside_a_try_is_not_there_in_its_handler",
                   {0x03, 0x3C, 0x01, 0x4C, 0xB1, 0x4D, 0xB1},
                   {{0, 4, 5, 0}},
                   {{2, 1, 1, u"local_01", u"I"}, {4, 1, 1, u"local_01", kObject}, {6, 1, 2, u"local_02", kObject}}},
        // 0 lconst_0, 1 lstore_1 (slots 1 and 2), 2 iconst_0, 3 istore_2 (cuts the long), 4 iload_2,
        // 5 ireturn
        LocalsCase{"a_store_into_the_second_slot_of_a_long_ends_the_long",
                   {0x09, 0x40, 0x03, 0x3D, 0x1C, 0xAC},
                   {},
                   {{2, 2, 1, u"local_01", u"J"}, {4, 2, 2, u"local_02", u"I"}}},
        // 0 iconst_1, 1 istore_2, 2 dconst_0, 3 dstore_1 (slots 1 and 2), 4 return
        LocalsCase{"a_long_or_double_store_ends_the_value_in_its_second_slot",
                   {0x04, 0x3D, 0x0E, 0x48, 0xB1},
                   {},
                   {{2, 2, 2, u"local_02", u"I"}, {4, 1, 1, u"local_01", u"D"}}},
        // 0 jsr 5, 3 iload_0, 4 ireturn, 5 astore_1, 6 ret 1: slot 1 only ever holds the return
        // address.
        LocalsCase{"a_return_address_gets_no_variable",
                   {0xA8, 0x00, 0x05, 0x1A, 0xAC, 0x4C, 0xA9, 0x01},
                   {},
                   {{0, 8, 0, u"local_00", u"I"}}},
        // 0 iconst_0, 1 istore_1, 2 lconst_0, 3 lstore_2, 4 fconst_0, 5 fstore 4, 7 dconst_0,
        // 8 dstore 5, 10 aconst_null, 11 astore 7, 13 iconst_0, 14 wide istore 300, 18 iinc 1 1,
        // 21 return
        LocalsCase{"every_type_and_slot_form",
                   {0x03, 0x3C, 0x09, 0x41, 0x0B, 0x38, 0x04, 0x0E, 0x39, 0x05, 0x01, 0x3A, 0x07, 0x03,
                    0xC4, 0x36, 0x01, 0x2C, 0x84, 0x01, 0x01, 0xB1},
                   {},
                   {{2, 20, 1, u"local_01", u"I"},
                    {4, 18, 2, u"local_02", u"J"},
                    {7, 15, 4, u"local_04", u"F"},
                    {10, 12, 5, u"local_05", u"D"},
                    {13, 9, 7, u"local_07", kObject},
                    {18, 4, 300, u"local_300", u"I"}}},
        // 0 aconst_null, 1 astore_1, 2 goto 9, 5 iconst_0, 6 istore_1, 7 nop, 8 return, 9 return:
        // nothing reaches 5 to 8.
        LocalsCase{"unreachable_code_holds_nothing",
                   {0x01, 0x4C, 0xA7, 0x00, 0x07, 0x03, 0x3C, 0x00, 0xB1, 0xB1},
                   {},
                   {{2, 3, 1, u"local_01", kObject}, {9, 1, 1, u"local_01", kObject}}},
        // iload with its index cut off; wide iload cut off
        LocalsCase{"a_cut_off_index_adds_no_record", {0x00, 0x15}, {}, {}},
        LocalsCase{"a_cut_off_wide_index_adds_no_record", {0xC4, 0x15, 0x01}, {}, {}},
        LocalsCase{"empty_code_gets_an_empty_table", {}, {}, {}}),
    [](const testing::TestParamInfo<LocalsCase>& info) { return std::string(info.param.label); });

// Parameters hold their values from the first instruction on, in the slots their descriptor gives.
TEST(RestoreLocalVariables, ParametersAreVisibleFromTheFirstInstruction) {
    // lload_0, pop2, aload_2, pop, aload_3, pop, dload 4, pop2, return (slot 1 is the long's second
    // half, slot 5 the double's)
    std::vector<std::uint8_t> code = {0x1E, 0x58, 0x2C, 0x57, 0x2D, 0x57, 0x18, 0x04, 0x58, 0xB1};
    auto klass = test::BuildClass({{u"f", u"(J[ILjava/lang/String;D)V", 0x0008, code}});
    ASSERT_EQ(RestoreLocalVariables(nullptr, *klass, nullptr), RestoreResult::kComplete);
    EXPECT_EQ(Table(*klass), (std::vector<Entry>{{0, 10, 0, u"local_00", u"J"},
                                                 {0, 10, 2, u"local_02", kObject},
                                                 {0, 10, 3, u"local_03", kObject},
                                                 {0, 10, 4, u"local_04", u"D"}}));
}

TEST(RestoreLocalVariables, ReusesNamesAndReplacesTheVariableAndTypeTablesOnly) {
    auto klass = test::BuildClass({{u"m", u"()V", 0x0001, std::vector<std::uint8_t>{0x2A, 0x57, 0xB1}},
                                   {u"abstract", u"()V", 0x0401, std::nullopt}});
    ConstantPool& pool = klass->Pool();
    std::uint16_t local_00 = FindOrAddUtf8(pool, u"local_00", nullptr);
    std::uint16_t object = FindOrAddUtf8(pool, kObject, nullptr);
    auto* code = FindCodeAttribute(*klass->Methods()[0]);
    code->Attributes().push_back(AttributeFromKind(kAttrLocalVariableTable, pool, nullptr));
    // The type table's entries name variables of the old table, which the new one does not hold.
    std::uint16_t type_table = FindOrAddUtf8(pool, u"LocalVariableTypeTable", nullptr);
    code->Attributes().push_back(std::make_unique<attribute_info>(
        nullptr, &pool, type_table, std::make_unique<CAttrUnknown>(nullptr, std::vector<std::uint8_t>{0, 0})));
    code->Attributes().push_back(AttributeFromKind(kAttrLineNumberTable, pool, nullptr));
    code->Attributes().push_back(AttributeFromKind(kAttrLocalVariableTable, pool, nullptr));
    std::size_t pool_size = pool.size();

    ASSERT_EQ(RestoreLocalVariables(nullptr, *klass, nullptr), RestoreResult::kComplete);
    EXPECT_EQ(pool.size(), pool_size);  // "local_00", the descriptor and "LocalVariableTable" were there
    ASSERT_EQ(code->Attributes().size(), 2u);
    EXPECT_EQ(code->Attributes()[0]->Kind(), kAttrLineNumberTable);
    auto* table = code->Attributes()[1]->BodyAs<CAttrLocalVariableTable>();
    ASSERT_TRUE(table);
    ASSERT_EQ(table->items().size(), 1u);
    EXPECT_EQ(table->items()[0]->NameIndex(), local_00);
    EXPECT_EQ(table->items()[0]->DescriptorIndex(), object);
}

// Fills the class's pool with Integer constants up to `slots` slots (slot 0 included).
void FillPool(CClassFile& klass, std::size_t slots) {
    ConstantPool& pool = klass.Pool();
    while (pool.size() < slots) pool.push_back(std::make_unique<CONSTANT_U32_info>(nullptr, kTagInteger, 7));
}

TEST(RestoreLocalVariables, AFullPoolGivesAPartialResultThatSaysSo) {
    struct Case {
        const char* what;
        std::size_t free_slots;
        std::size_t tables;  // Code attributes that end with a LocalVariableTable
        std::size_t entries;
        std::string message;
    };
    // Two instance methods, both "aload_0 pop return": "LocalVariableTable", "local_00" and the
    // descriptor are needed.
    const Case cases[] = {
        {"no room", 0, 0, 0, "The constant pool is full: 1 name could not be added.\n"},
        {"room for the table name only", 1, 2, 0, "The constant pool is full: 2 names could not be added.\n"},
        {"room for all but the descriptor", 2, 2, 0, "The constant pool is full: 1 name could not be added.\n"},
        {"room for everything", 3, 2, 2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> code = {0x2A, 0x57, 0xB1};
        auto klass = test::BuildClass({{u"m", u"()V", 0x0001, code}, {u"n", u"()V", 0x0001, code}});
        std::uint16_t type_table = FindOrAddUtf8(klass->Pool(), u"LocalVariableTypeTable", nullptr);
        for (auto& method : klass->Methods()) {
            auto body = std::make_unique<CAttrUnknown>(nullptr, std::vector<std::uint8_t>{0, 0});
            FindCodeAttribute(*method)->Attributes().push_back(
                std::make_unique<attribute_info>(nullptr, &klass->Pool(), type_table, std::move(body)));
        }
        FillPool(*klass, 0xFFFF - c.free_slots);
        CLogMemory messages;
        EXPECT_EQ(RestoreLocalVariables(&messages, *klass, nullptr),
                  c.message.empty() ? RestoreResult::kComplete : RestoreResult::kPartial);
        EXPECT_EQ(messages.text(), "  Analysing (2/2): n...\n" + c.message);
        EXPECT_EQ(klass->Pool().size(), std::size_t{0xFFFF});
        std::size_t tables = 0, entries = 0;
        for (auto& method : klass->Methods()) {
            const CAttrCode& body = *FindCodeAttribute(*method);
            bool replaced = HasAttributeOfKind(body.Attributes(), klass->Pool(), kAttrLocalVariableTable);
            tables += replaced;
            // A type table stays exactly where no variable table replaced the old one.
            EXPECT_NE(HasAttributeOfKind(body.Attributes(), klass->Pool(), kAttrLocalVariableTypeTable), replaced);
            if (replaced) entries += Table(*klass, &method - &klass->Methods()[0]).size();
        }
        EXPECT_EQ(tables, c.tables);
        EXPECT_EQ(entries, c.entries);
    }
}

TEST(RestoreLocalVariables, RangesPastOffset65535AreLeftOutNotWrapped) {
    // 65,536 bytes of code (more than a class file may hold, but the model takes it): istore_1 at
    // 0 and an astore_1 at 65,534 that ends the int; the object range would end past 65,535.
    std::vector<std::uint8_t> code(0x10000, 0x00);
    code[0] = 0x3C;
    code[0xFFFE] = 0x4C;
    code[0xFFFF] = 0xB1;
    auto klass = test::BuildClass({{u"f", u"()V", 0x0008, code}});
    CLogMemory messages;
    EXPECT_EQ(RestoreLocalVariables(&messages, *klass, nullptr), RestoreResult::kPartial);
    EXPECT_EQ(messages.text(),
              "  Analysing (1/1): f...\nLocal variables past offset 65,535 cannot be recorded: 1 left out.\n");
    EXPECT_EQ(Table(*klass), (std::vector<Entry>{{1, 0xFFFD, 1, u"local_01", u"I"}}));
}

}  // namespace
}  // namespace vel
