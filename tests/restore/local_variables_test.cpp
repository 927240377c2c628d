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

std::vector<std::uint8_t> GotoOverNops() {
    // 0 iconst_0, 1 istore_1, 2 goto 20, 5..16 nop, 17 goto 20, 20 astore_1, 21 return
    std::vector<std::uint8_t> code = {0x03, 0x3C, 0xA7, 0x00, 0x12};
    code.insert(code.end(), 12, 0x00);
    code.insert(code.end(), {0xA7, 0x00, 0x03, 0x4C, 0xB1});
    return code;
}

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

INSTANTIATE_TEST_SUITE_P(
    Codes, RestoreLocalVariablesTable,
    testing::Values(
        // iload_0 iconst_1 iadd ireturn
        LocalsCase{"ranges_run_to_the_end_of_the_code", {0x1A, 0x04, 0x60, 0xAC}, {}, {{0, 4, 0, u"local_00", u"I"}}},
        LocalsCase{"a_record_closed_at_the_block_start_ends_there",
                   GotoOverNops(),
                   {},
                   {{0, 20, 1, u"local_01", u"I"}, {20, 2, 1, u"local_01", kObject}}},
        // 0 iconst_0, 1 istore_1, 2 aconst_null, 3 astore_1, 4 return
        LocalsCase{"a_record_closed_inside_its_stretch_ends_at_the_new_use",
                   {0x03, 0x3C, 0x01, 0x4C, 0xB1},
                   {},
                   {{0, 3, 1, u"local_01", u"I"}, {3, 2, 1, u"local_01", kObject}}},
        // 0 goto 3, 3 iconst_0, 4 istore_1, 5 aconst_null, 6 astore_1, 7 iconst_0, 8 istore_1, 9 return
        LocalsCase{"a_slot_reused_three_times_in_one_stretch_gets_no_wrapped_length",
                   {0xA7, 0x00, 0x03, 0x03, 0x3C, 0x01, 0x4C, 0x03, 0x3C, 0xB1},
                   {},
                   {{3, 3, 1, u"local_01", u"I"}, {6, 2, 1, u"local_01", kObject}, {8, 2, 1, u"local_01", u"I"}}},
        // 0 istore_1, 1 astore_1 (closes the int), 2 return, 3 iload_1: the object record still
        // covers offset 3, so it is closed at the block start and a new int record starts there.
        LocalsCase{"a_use_after_a_closed_record_of_another_type_opens_one",
                   {0x3C, 0x4C, 0xB1, 0x1B, 0xAC},
                   {},
                   {{0, 1, 1, u"local_01", u"I"}, {1, 2, 1, u"local_01", kObject}, {3, 2, 1, u"local_01", u"I"}}},
        // 0 istore_1, 1 return, 2 iload_1: the same type again, nothing new
        LocalsCase{"a_same_type_use_after_a_closed_record_adds_nothing",
                   {0x3C, 0xB1, 0x1B, 0xAC},
                   {},
                   {{0, 4, 1, u"local_01", u"I"}}},
        // 0 iconst_0, 1 istore_1, 2 nop, 3 nop, 4 astore_1 (handler), 5 return
        LocalsCase{"exception_handlers_start_stretches",
                   {0x03, 0x3C, 0x00, 0x00, 0x4C, 0xB1},
                   {{0, 4, 4, 0}},
                   {{0, 4, 1, u"local_01", u"I"}, {4, 2, 1, u"local_01", kObject}}},
        // lstore 5, dload_2, fstore_3, wide iload 300, iinc 7, return
        LocalsCase{"every_type_class_and_slot_form",
                   {0x37, 0x05, 0x28, 0x46, 0xC4, 0x15, 0x01, 0x2C, 0x84, 0x07, 0x01, 0xB1},
                   {},
                   {{0, 12, 5, u"local_05", u"J"},
                    {0, 12, 2, u"local_02", u"D"},
                    {0, 12, 3, u"local_03", u"F"},
                    {0, 12, 300, u"local_300", u"I"},
                    {0, 12, 7, u"local_07", u"I"}}},
        // iload with its index cut off; wide iload cut off
        LocalsCase{"a_cut_off_index_adds_no_record", {0x00, 0x15}, {}, {}},
        LocalsCase{"a_cut_off_wide_index_adds_no_record", {0xC4, 0x15, 0x01}, {}, {}},
        LocalsCase{"empty_code_gets_an_empty_table", {}, {}, {}}),
    [](const testing::TestParamInfo<LocalsCase>& info) { return std::string(info.param.label); });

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
    // Two methods, both "aload_0 pop return": "LocalVariableTable", "local_00" and the descriptor
    // are needed.
    const Case cases[] = {
        {"no room", 0, 0, 0, "The constant pool is full: 1 name could not be added.\n"},
        {"room for the table name only", 1, 2, 0, "The constant pool is full: 2 names could not be added.\n"},
        {"room for all but the descriptor", 2, 2, 0, "The constant pool is full: 1 name could not be added.\n"},
        {"room for everything", 3, 2, 2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> code = {0x2A, 0x57, 0xB1};
        auto klass = test::BuildClass({{u"m", u"()V", 0x0008, code}, {u"n", u"()V", 0x0008, code}});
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
    // 0 and an astore_1 at 65,534 that closes the int; the object range would end past 65,535.
    std::vector<std::uint8_t> code(0x10000, 0x00);
    code[0] = 0x3C;
    code[0xFFFE] = 0x4C;
    code[0xFFFF] = 0xB1;
    auto klass = test::BuildClass({{u"f", u"()V", 0x0008, code}});
    CLogMemory messages;
    EXPECT_EQ(RestoreLocalVariables(&messages, *klass, nullptr), RestoreResult::kPartial);
    EXPECT_EQ(messages.text(),
              "  Analysing (1/1): f...\nLocal variables past offset 65,535 cannot be recorded: 1 left out.\n");
    EXPECT_EQ(Table(*klass), (std::vector<Entry>{{0, 0xFFFE, 1, u"local_01", u"I"}}));
}

}  // namespace
}  // namespace vel
