/*
 * Tests adding constants to a class's pool near its size limit, and saving the result. An entry's
 * position in the pool is its index; slot 0 is empty, and a Long is normally followed by an empty
 * slot. Test pools are filled by direct pushes, which skip the limit, and then go through
 * AppendConstant or FindOrAddUtf8, where index 0 means refusal. Later tests take a pool through
 * Serialize and a second load, to show that what was appended can be written and read back. The
 * last test covers the length limit of a single Utf8 entry.
 */
#include <gtest/gtest.h>

#include "class_bytes.h"
#include "model/class_file.h"

namespace vel {
namespace {

using test::Bytes;

std::unique_ptr<cp_info> Integer(std::uint32_t value) {
    return std::make_unique<CONSTANT_U32_info>(nullptr, kTagInteger, value);
}
std::unique_ptr<cp_info> Long() { return std::make_unique<CONSTANT_U32U32_info>(nullptr, kTagLong, 0, 7); }

// Slot 0 and `slots - 1` Integer entries, pushed as they are (no limit checked).
ConstantPool PoolOfSlots(std::size_t slots) {
    ConstantPool pool;
    // Two spare slots cover the largest growth in the table below: a Long with its empty slot, or
    // a padding slot with one entry.
    pool.reserve(slots + 2);
    pool.emplace_back();
    while (pool.size() < slots) pool.push_back(Integer(static_cast<std::uint32_t>(pool.size())));
    return pool;
}

// A pool holds at most 65,535 slots, so the last usable index is 65,534. Each case appends once
// and checks both the index and the size, because a refused append must leave the pool as it was.
// With 65,534 slots ending in a bare Long, padding would take index 65,534 and leave none for the
// entry, so not even the padding may stay.
TEST(AppendConstant, TheLastIndexIs65534) {
    struct Case {
        const char* what;
        std::size_t slots;
        bool ends_in_bare_long;  // the last slot holds a Long without its empty slot
        bool append_long;
        std::uint16_t index;  // 0: refused
        std::size_t slots_after;
    } cases[] = {
        {"room for one", 65533, false, false, 65533, 65534},
        {"the last index", 65534, false, false, 65534, 65535},
        {"full", 65535, false, false, 0, 65535},
        {"over the limit already", 65536, false, false, 0, 65536},
        {"a Long and its empty slot fill the pool", 65533, false, true, 65533, 65535},
        {"no room for a Long's empty slot", 65534, false, true, 0, 65534},
        {"a bare Long is padded first", 65533, true, false, 65534, 65535},
        {"no room for the padding and the entry", 65534, true, false, 0, 65534},
        {"an empty pool gets its slot 0", 0, false, false, 1, 2},
        {"a Long in a small pool", 3, false, true, 3, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ConstantPool pool = PoolOfSlots(c.slots);
        // Replaces the last Integer, so the slot count is unchanged and the pool ends in a Long
        // without its second slot.
        if (c.ends_in_bare_long) pool.back() = Long();
        std::uint16_t index = AppendConstant(pool, c.append_long ? Long() : Integer(0xABCD));
        EXPECT_EQ(index, c.index);
        EXPECT_EQ(pool.size(), c.slots_after);
        if (index == 0) continue;
        ASSERT_NE(pool[index], nullptr);
        EXPECT_EQ(pool[index]->tag(), c.append_long ? kTagLong : kTagInteger);
        if (c.append_long) {
            EXPECT_EQ(pool[index + 1], nullptr);
        }
        if (c.ends_in_bare_long) {
            // The padding sits just before the new entry: with the Long at 65,532, the empty slot
            // is 65,533 and the entry 65,534.
            EXPECT_EQ(pool[index - 1], nullptr);
        }
    }
}

// The 70,000 characters need more bytes than a Utf8 entry can hold, so the entry carries its error
// flag. That entry and a null one both give index 0 and add no slot.
TEST(AppendConstant, AnEntryWithItsErrorFlagIsRefused) {
    ConstantPool pool = PoolOfSlots(1);
    EXPECT_EQ(AppendConstant(pool, std::make_unique<CONSTANT_Utf8_info>(std::u16string(70000, u'x'), nullptr)), 0);
    EXPECT_EQ(AppendConstant(pool, nullptr), 0);
    EXPECT_EQ(pool.size(), 1u);
}

TEST(AppendConstant, AFullPoolSavesAndLoadsAgain) {
    CLogMemory log(kLogFailure);
    CClassFile klass(&log);
    Bytes empty = test::ClassHeader(1).raw(test::ClassBody()).u2(0).u2(0).u2(0);
    ASSERT_TRUE(klass.LoadFromBytes(empty.v, u"Full.class")) << log.text();
    // Alternating single entries and Longs up to the last slot.
    std::uint32_t n = 0;
    while (AppendConstant(klass.Pool(), n % 3 == 2 ? Long() : Integer(n)) != 0) ++n;
    // Each round of two Integers and a Long takes four slots. From slot 0, 16,383 rounds reach
    // 65,533 slots and two more Integers fill the pool, so the loop ends when the next Long is
    // refused.
    ASSERT_EQ(klass.Pool().size(), kMaxConstantPoolSlots);
    ASSERT_EQ(FindOrAddUtf8(klass.Pool(), u"one more", nullptr), 0);
    auto bytes = klass.Serialize();
    ASSERT_TRUE(bytes) << log.text();
    EXPECT_EQ((*bytes)[8], 0xFF);  // constant_pool_count 65,535
    EXPECT_EQ((*bytes)[9], 0xFF);
    CClassFile again(&log);
    ASSERT_TRUE(again.LoadFromBytes(*bytes, u"Full.class")) << log.text();
    EXPECT_EQ(again.ConstantPoolCount(), kMaxConstantPoolSlots);
    EXPECT_EQ(again.Serialize(), bytes);
    // A direct push bypasses the limit. The count field has 16 bits and cannot hold 65,536, so
    // saving must fail.
    klass.Pool().push_back(Integer(1));  // 65,536 slots
    EXPECT_EQ(klass.Serialize(), std::nullopt);
}

// A class whose pool ends in a Long without its empty slot: 1 Utf8 "A", 2 Class #1, 3 Long.
Bytes ClassEndingInABareLong() {
    Bytes b = test::ClassHeader(4);
    b.utf8("A").u1(7).u2(1).u1(5).u4(0).u4(9);
    return b.raw(test::ClassBody({}, 2, 0)).u2(0).u2(0).u2(0);
}

TEST(AppendConstant, AfterABareLongTheNewEntryIsSavedAndLoadsAgain) {
    CLogMemory log(kLogFailure);
    CClassFile klass(&log);
    ASSERT_TRUE(klass.LoadFromBytes(ClassEndingInABareLong().v, u"T.class")) << log.text();
    ASSERT_EQ(klass.Pool().size(), 4u);
    // The pool has four slots, with the Long at 3. Slot 4 becomes the Long's empty slot and the
    // text goes to 5; a reader skips the index after a Long, so an entry placed at 4 would not
    // keep its number.
    std::uint16_t index = FindOrAddUtf8(klass.Pool(), u"added", nullptr);
    EXPECT_EQ(index, 5);
    auto bytes = klass.Serialize();
    ASSERT_TRUE(bytes) << log.text();
    CClassFile again(&log);
    ASSERT_TRUE(again.LoadFromBytes(*bytes, u"T.class")) << log.text();
    ASSERT_NE(Utf8At(again.Pool(), index), nullptr);
    EXPECT_EQ(Utf8At(again.Pool(), index)->Text(), u"added");
}

TEST(Serialize, AnEntryInTheSlotAfterALongFailsTheSave) {
    CLogMemory log(kLogFailure);
    CClassFile klass(&log);
    ASSERT_TRUE(klass.LoadFromBytes(ClassEndingInABareLong().v, u"T.class")) << log.text();
    klass.Pool().push_back(Integer(1));  // where no entry is written
    log.clear();
    EXPECT_EQ(klass.Serialize(), std::nullopt);
    EXPECT_EQ(log.text(), "Cannot write constant pool entry 4.\n");
}

// The length field of a Utf8 entry has 16 bits and counts encoded bytes, not characters. So 32,767
// two-byte characters plus one ASCII make 65,535 and fit, while 21,846 three-byte characters make
// 65,538 and do not.
TEST(Utf8Entry, MoreThan65535EncodedBytesCannotBeMade) {
    struct Case {
        const char* what;
        std::u16string text;
        bool made;
    } cases[] = {
        {"65,535 ASCII", std::u16string(65535, u'a'), true},
        {"65,536 ASCII", std::u16string(65536, u'a'), false},
        {"32,767 two-byte characters and one ASCII", std::u16string(32767, u'\u00E9') + u"a", true},
        {"32,768 two-byte characters", std::u16string(32768, u'\u00E9'), false},
        {"21,845 three-byte characters", std::u16string(21845, u'\u20AC'), true},
        {"21,846 three-byte characters", std::u16string(21846, u'\u20AC'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CONSTANT_Utf8_info from_text(c.text, nullptr);
        EXPECT_EQ(from_text.error(), !c.made);
        if (c.made) {
            std::vector<std::uint8_t> out(from_text.Size());
            EXPECT_TRUE(from_text.Write(out));
        }
        ConstantPool pool = PoolOfSlots(1);
        // The pool holds only slot 0, so a text that fits gets index 1, and one that is too long
        // gives 0 and adds nothing.
        EXPECT_EQ(FindOrAddUtf8(pool, c.text, nullptr), c.made ? 1 : 0);
        EXPECT_EQ(pool.size(), c.made ? 2u : 1u);
    }
    for (std::size_t length : {65535u, 65536u}) {
        std::vector<std::uint8_t> bytes(length, 'b');
        CONSTANT_Utf8_info from_bytes(nullptr, bytes);
        EXPECT_EQ(from_bytes.error(), length > kMaxUtf8Bytes) << length;
    }
}

}  // namespace
}  // namespace vel
