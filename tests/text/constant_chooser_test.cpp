/*
 * Checks which constant pool entries a chooser offers, which one it selects and how each is
 * written as text. MakeChooserRows turns a pool and a query into pool indexes in ascending order
 * plus the position to select, and ChooserRowText writes one index at a time into a string the
 * caller supplies. The fixture's small pool serves the tests on selection and wording; the tests
 * on the text limit and on a full pool build their own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text_convert.h"
#include "pool_builder.h"
#include "text/constant_chooser.h"

namespace vel {
namespace {

// #1 Utf8 "A", #2 Class A, #3 Utf8 "m", #4 Utf8 "()V", #5 NameAndType, #6 Long (and #7), #8 Utf8 "B".
class ChooserTest : public testing::Test {
protected:
    // The order of these calls fixes the indexes that the expected lists spell out. A Long takes
    // two slots, so "B" lands at 8 and not at 7.
    void SetUp() override {
        b_.Class(u"A");
        b_.NameAndType(u"m", u"()V");
        b_.Long(5);
        b_.Utf8(u"B");
    }
    std::vector<std::u16string> Texts(const ChooserRows& rows, bool hex = false) {
        std::vector<std::u16string> texts;
        // One string serves all rows, so text left over from the row before would show up in the
        // result.
        std::u16string row;
        for (std::uint16_t index : rows.indexes) {
            ChooserRowText(b_.pool(), index, hex, row);
            texts.push_back(row);
        }
        return texts;
    }
    test::PoolBuilder b_;
};

// A current value that the kinds do not cover still gets a row, placed by its index, so that
// opening the chooser cannot lose it: 7 goes between 4 and 8 and is selected at position 3. With
// the query's last flag false no such row is added, and the first row is selected unless the value
// has one already.
TEST_F(ChooserTest, RowsFollowThePoolAndSelectTheCurrentValue) {
    struct Case {
        const char* what;
        ChooserQuery query;
        std::vector<std::uint16_t> indexes;
        // A position in indexes, not a pool index; -1 when there are no rows.
        int selected;
    };
    const std::vector<Case> cases = {
        {"utf8 with NULL, current 3", {{kTagUtf8}, true, 3}, {0, 1, 3, 4, 8}, 2},
        {"utf8 with NULL, current 0", {{kTagUtf8}, true, 0}, {0, 1, 3, 4, 8}, 0},
        {"class with NULL, current 2", {{kTagClass}, true, 2}, {0, 2}, 1},
        {"no NULL row, current 0 gets a row", {{kTagNameAndType}, false, 0}, {0, 5}, 0},
        {"current of the wrong kind gets a row in index order", {{kTagUtf8}, true, 2}, {0, 1, 2, 3, 4, 8}, 2},
        {"the empty slot after a Long gets a row", {{kTagUtf8}, false, 7}, {1, 3, 4, 7, 8}, 3},
        {"an index past the pool gets the last row", {{kTagUtf8}, false, 0xFFFF}, {1, 3, 4, 8, 0xFFFF}, 4},
        {"two kinds", {{kTagClass, kTagNameAndType}, false, 5}, {2, 5}, 1},
        {"no entry of the kind at all", {{kTagFieldref}, false, 0}, {0}, 0},
        {"something new selects the first row", {{kTagUtf8}, false, 0, false}, {1, 3, 4, 8}, 0},
        {"something new without rows", {{kTagFieldref}, false, 0, false}, {}, -1},
        {"something new with a row for its value", {{kTagUtf8}, false, 4, false}, {1, 3, 4, 8}, 2},
    };
    for (const Case& c : cases) {
        ChooserRows rows = MakeChooserRows(b_.pool(), c.query);
        EXPECT_EQ(rows.indexes, c.indexes) << c.what;
        EXPECT_EQ(rows.selected, c.selected) << c.what;
    }
}

TEST_F(ChooserTest, RowTexts) {
    ChooserRows rows = MakeChooserRows(b_.pool(), {{kTagUtf8}, true, 0xFFFF});
    EXPECT_EQ(Texts(rows), (std::vector<std::u16string>{u"NULL", u"0001: CONSTANT_Utf8 : A", u"0003: CONSTANT_Utf8 : m",
                                                        u"0004: CONSTANT_Utf8 : ()V", u"0008: CONSTANT_Utf8 : B",
                                                        u"65535: ##ERROR##"}));
    // Four digits are the minimum width, not a maximum: 65535 takes five in decimal and exactly
    // four in hexadecimal.
    EXPECT_EQ(Texts(rows, true).back(), u"FFFF: ##ERROR##");
    EXPECT_EQ(Texts(rows, true)[4], u"0008: CONSTANT_Utf8 : B");
}

TEST(ChooserRowText, IsCutAndReusesItsBuffer) {
    test::PoolBuilder b;
    const std::uint16_t index = b.Utf8(std::u16string(1000, u'x'));
    std::u16string row = u"a longer text that came before";
    ChooserRowText(b.pool(), index, false, row);
    EXPECT_EQ(row.size(), kChooserRowLimit);
    // The prefix counts towards the limit: 6 characters for the index, 13 for the kind and 3 for
    // the separator make 22.
    EXPECT_EQ(row.substr(0, 22), u"0001: CONSTANT_Utf8 : ");
    ChooserRowText(b.pool(), 0, false, row);
    EXPECT_EQ(row, u"NULL");
}

TEST(ChooserRows, FullPoolKeepsEveryIndex) {
    test::PoolBuilder b;
    while (b.pool().size() < kMaxConstantPoolSlots) b.Integer(static_cast<std::int32_t>(b.pool().size()));
    ChooserRows rows = MakeChooserRows(b.pool(), {{kTagInteger}, true, 65534});
    // Slot 0 becomes the NULL row, so every position equals its pool index. The check is fatal
    // because back() needs a row to be there.
    ASSERT_EQ(rows.indexes.size(), 65535u);
    EXPECT_EQ(rows.indexes.back(), 65534);
    EXPECT_EQ(rows.selected, 65534);
}

}  // namespace
}  // namespace vel
