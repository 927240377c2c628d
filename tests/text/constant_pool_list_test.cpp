// The rows of the constant pool list: kind filter, live search, index prefixes, the row behind a
// selection and the greying of the Python commands.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pool_builder.h"
#include "text/constant_pool_list.h"

namespace vel {
namespace {

using test::PoolBuilder;
using Rows = std::vector<std::uint16_t>;

// 1 Utf8 "java/lang/String", 2 Class, 3 Integer, 4 Long (and 5), 6 Utf8 "Été", 7..11 Utf8 filler,
// 12 String, 13 Double (and 14), 15 Float.
class PoolRowsTest : public testing::Test {
protected:
    // Rows are expected by index, so the order of these calls matters: the Long also takes slot 5
    // and the Double slot 14. Entry 2 refers to 1, and entry 12 refers to 6.
    void SetUp() override {
        b_.Utf8(u"java/lang/String");
        b_.U16(kTagClass, 1);
        b_.Integer(-7);
        b_.Long(5);
        b_.Utf8(u"\u00c9t\u00e9");
        for (int i = 0; i < 5; ++i) b_.Utf8(u"filler");
        b_.U16(kTagString, 6);
        b_.Double(1.5);
        b_.Float(2.0f);
        // Slot 0 and the 15 slots after it. A fatal failure in SetUp keeps the test body from
        // running against the wrong indexes.
        ASSERT_EQ(b_.pool().size(), 16u);
    }
    Rows List(PoolRowQuery query) { return ListPoolRows(b_.pool(), query); }
    std::u16string Row(std::size_t index, bool hex) {
        std::u16string row;
        PoolRowText(b_.pool(), index, hex, row);
        return row;
    }
    PoolBuilder b_;
};

// Slots 0, 5 and 14 are missing: the first is no entry, and the others are the second halves of
// the Long and the Double.
TEST_F(PoolRowsTest, EveryEntryOnceAndNoRowForTheSlotAfterALongOrDouble) {
    EXPECT_EQ(List({}), (Rows{1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 15}));
}

// A position in the filter list goes through FilterTagAt to a tag. Position 0 and positions
// outside the list both mean every kind, so a list without a selection hides nothing.
TEST_F(PoolRowsTest, KindFilterLetsOnlyItsTagPass) {
    struct Case {
        int position;
        Rows rows;
    };
    const Case cases[] = {
        {0, {1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 15}},
        {1, {1, 6, 7, 8, 9, 10, 11}},
        {2, {3}},
        {3, {15}},
        {4, {4}},
        {5, {13}},
        {6, {2}},
        {7, {12}},
        {8, {}},
        {11, {}},
        {17, {}},
        {18, {1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 15}},  // beyond the list: every kind
        {-1, {1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 15}},  // no selection
    };
    for (const Case& c : cases) {
        EXPECT_EQ(List({.filter_tag = FilterTagAt(c.position)}), c.rows) << "position " << c.position;
    }
    // Positions are tied to the order of the table, so moving an entry changes what each position
    // filters. Label and tag are checked together to keep them in step.
    EXPECT_EQ(kConstantKindFilters[10].label, u"CONSTANT_InterfaceMethodref");
    EXPECT_EQ(FilterTagAt(10), kTagInterfaceMethodref);
}

TEST(PoolRows, TheModernKindsHaveFiltersAfterTheOthers) {
    PoolBuilder b;
    // These helpers also add the entries they refer to, so the returned indexes are kept rather
    // than written out as numbers.
    const std::uint16_t method = b.Ref(kTagMethodref, u"A", u"m", u"()V");
    const std::uint16_t handle = b.MethodHandle(6, method);
    const std::uint16_t type = b.MethodType(u"()V");
    const std::uint16_t dynamic = b.Dynamic(kTagDynamic, 0, u"d", u"I");
    const std::uint16_t indy = b.Dynamic(kTagInvokeDynamic, 1, u"run", u"()Ljava/lang/Runnable;");
    const std::uint16_t module = b.Module(u"java.base");
    const std::uint16_t package = b.Package(u"demo/app");
    struct Case {
        int position;
        std::u16string_view label;
        std::uint16_t index;
    };
    const Case cases[] = {
        {12, u"CONSTANT_MethodHandle", handle}, {13, u"CONSTANT_MethodType", type},
        {14, u"CONSTANT_Dynamic", dynamic},     {15, u"CONSTANT_InvokeDynamic", indy},
        {16, u"CONSTANT_Module", module},       {17, u"CONSTANT_Package", package},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kConstantKindFilters[static_cast<std::size_t>(c.position)].label, c.label);
        // Exactly one row may pass, although the pool also holds the names, descriptors and other
        // entries the constant needs.
        EXPECT_EQ(ListPoolRows(b.pool(), {.filter_tag = FilterTagAt(c.position)}), Rows{c.index}) << c.position;
    }
    // Positions 0 to 17, which is why 18 counts as beyond the list in the test above.
    EXPECT_EQ(kConstantKindFilters.size(), 18u);
}

// The search sees the text a row shows, with references followed: the Class row 2 is found by the
// name stored in entry 1, and the String row 12 by the text of entry 6. The index prefix is
// searched as displayed, so "000C" finds row 12 only while indexes are hexadecimal.
TEST_F(PoolRowsTest, SearchRunsOverTheWholeRowAndFoldsOnlyAsciiLetters) {
    struct Case {
        std::u16string search;
        bool case_sensitive;
        bool hex;
        Rows rows;
    };
    const Case cases[] = {
        {u"STRING", false, false, {1, 2, 12}},  // row 12 by its kind label "CONSTANT_String"
        {u"lang/STRING", false, false, {1, 2}},
        {u"lang/STRING", true, false, {}},
        {u"lang/String", true, false, {1, 2}},
        {u"CONSTANT_Utf8", true, false, {1, 6, 7, 8, 9, 10, 11}},
        {u"0012", false, false, {12}},          // the decimal index prefix
        {u"000C", true, true, {12}},            // the hexadecimal one
        {u"000c", false, true, {12}},
        {u"000C", true, false, {}},
        {u"\u00e9t\u00e9", false, false, {}},   // no folding of accented letters
        {u"\u00c9t\u00e9", false, false, {6, 12}},
        {u"nothing like it", false, false, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(List({.search = c.search, .case_sensitive = c.case_sensitive, .hex_indexes = c.hex}), c.rows)
            << std::string(c.search.begin(), c.search.end());
    }
    // Filter and search both have to pass: "java" is also in row 2, but that is a Class.
    EXPECT_EQ(List({.filter_tag = kTagUtf8, .search = u"java"}), (Rows{1}));
}

TEST_F(PoolRowsTest, RowsCarryTheIndexPrefixKindAndValue) {
    EXPECT_EQ(Row(10, false), u"0010: CONSTANT_Utf8 : filler");
    EXPECT_EQ(Row(10, true), u"000A: CONSTANT_Utf8 : filler");
    // The unused slot behind the Long and an index past the pool give the same error text, without
    // an index prefix.
    EXPECT_EQ(Row(5, false), u"##ERROR##");
    EXPECT_EQ(Row(99, false), u"##ERROR##");
}

TEST(PoolRows, LongRowsAreCutAndTheRowCountFollowsThePoolAsItIsNow) {
    PoolBuilder b;
    b.Utf8(std::u16string(600, u'x'));
    std::u16string row;
    PoolRowText(b.pool(), 1, false, row);
    // The limit covers the whole row, prefix included, and not just the value.
    EXPECT_EQ(row.size(), kPoolRowLimit);
    EXPECT_EQ(ListPoolRows(b.pool(), {}), (Rows{1}));
    b.Utf8(u"appended by an edit");
    // Nothing is kept from the earlier call: the list is built from the pool again, so an appended
    // entry appears at once.
    EXPECT_EQ(ListPoolRows(b.pool(), {}), (Rows{1, 2}));
}

TEST(PoolRows, AnEmptySlotThatFollowsNoLongIsAnErrorRowThatOnlyAllItemsShows) {
    PoolBuilder b;
    b.Utf8(u"a");
    // Adds an empty slot at index 2. With a Utf8 before it, it cannot be the second half of a wide
    // constant, so it is shown as an error instead of being left out.
    b.pool().emplace_back();
    b.Utf8(u"b");
    EXPECT_EQ(ListPoolRows(b.pool(), {}), (Rows{1, 2, 3}));
    EXPECT_EQ(ListPoolRows(b.pool(), {.filter_tag = kTagUtf8}), (Rows{1, 3}));
    // An empty slot has no tag to match a kind filter, but its "##ERROR##" text can be searched,
    // here with case folded.
    EXPECT_EQ(ListPoolRows(b.pool(), {.search = u"error"}), (Rows{2}));
}

// Both steps are checked: the row has to exist in the list, and the index it holds has to exist in
// the pool. A list built before the pool shrank could still hold an index like 7, and -1 is what
// an empty selection gives.
TEST(PoolRows, IndexOfRowChecksTheRowAndThePool) {
    PoolBuilder b;
    b.Utf8(u"a");
    b.Utf8(u"b");
    const Rows rows{1, 2, 7};
    EXPECT_EQ(PoolIndexOfRow(rows, b.pool(), 0), 1);
    EXPECT_EQ(PoolIndexOfRow(rows, b.pool(), 1), 2);
    EXPECT_EQ(PoolIndexOfRow(rows, b.pool(), 2), std::nullopt);  // index 7 is beyond the pool
    EXPECT_EQ(PoolIndexOfRow(rows, b.pool(), 3), std::nullopt);
    EXPECT_EQ(PoolIndexOfRow(rows, b.pool(), -1), std::nullopt);
}

// Without a selection nothing is greyed, whatever the version. With an entry selected, version 0
// greys both commands; with 311, a Class greys the first only, while Utf8 and String leave both
// available.
TEST(PoolMenu, PythonCommandsGreyByBridgeAndEntryKind) {
    PoolBuilder b;
    auto utf8 = b.Utf8(u"a");
    auto string = b.U16(kTagString, utf8);
    auto klass = b.U16(kTagClass, utf8);
    struct Case {
        std::optional<std::uint16_t> selected;
        int python_version;
        PoolMenuGreying greyed;
    };
    const Case cases[] = {
        {std::nullopt, 0, {false, false}}, {std::nullopt, 311, {false, false}}, {utf8, 0, {true, true}},
        {klass, 0, {true, true}},          {utf8, 311, {false, false}},         {string, 311, {false, false}},
        {klass, 311, {true, false}},
    };
    for (const Case& c : cases) {
        // value_or(0) serves the failure message only; the call itself receives the optional, so
        // no selection stays distinct from index 0.
        EXPECT_EQ(PoolMenuGreyed(b.pool(), c.selected, c.python_version), c.greyed)
            << "selected " << c.selected.value_or(0) << " version " << c.python_version;
    }
}

}  // namespace
}  // namespace vel
