// The placeholders of the add-constant dialog and taking them away again.

#include <gtest/gtest.h>

#include <memory>

#include "app/add_constant.h"
#include "app/constant_editor_kind.h"

namespace vel {
namespace {

// Builds a pool by chained calls. Each one adds an entry and returns the builder, so entries can
// refer to earlier ones by the number they were given.
class PoolOf {
public:
    // Slot 0 of a constant pool holds no entry, so the first one added is #1.
    PoolOf() { pool.emplace_back(); }
    PoolOf& With(std::unique_ptr<cp_info> entry) {
        AppendConstant(pool, std::move(entry));
        return *this;
    }
    // The text does not matter to these tests, only that a Utf8 entry exists.
    PoolOf& Utf8() { return With(std::make_unique<CONSTANT_Utf8_info>(u"x", nullptr)); }
    PoolOf& U16(std::uint8_t tag, std::uint16_t value) {
        return With(std::make_unique<CONSTANT_U16_info>(nullptr, tag, value));
    }
    PoolOf& Pair(std::uint8_t tag, std::uint16_t a, std::uint16_t b) {
        return With(std::make_unique<CONSTANT_U16U16_info>(nullptr, tag, a, b));
    }
    ConstantPool pool;
};

// The pool's bytes, slot by slot (an empty slot as "-"), to compare pools.
std::vector<std::string> Slots(const ConstantPool& pool) {
    std::vector<std::string> slots;
    for (const auto& entry : pool) {
        if (!entry) {
            slots.push_back("-");
            continue;
        }
        std::vector<std::uint8_t> bytes(entry->Size());
        // A failed write is reported but does not stop the helper, which cannot use ASSERT because
        // it returns a value.
        EXPECT_TRUE(entry->Write(bytes));
        slots.emplace_back(bytes.begin(), bytes.end());
    }
    return slots;
}

TEST(AddableKinds, EveryKnownKindInListOrder) {
    std::vector<std::uint8_t> tags;
    for (const ConstantTagName* kind : AddableKinds()) tags.push_back(kind->tag);
    // The class file format has no tags 2, 13 and 14.
    EXPECT_EQ(tags, (std::vector<std::uint8_t>{1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 15, 16, 17, 18, 19, 20}));
    // Position 11, counted from 0, is tag 15 in the list above, which ties the names to the same
    // order.
    EXPECT_EQ(std::u16string_view(AddableKinds()[11]->display_name), u"CONSTANT_MethodHandle");
    for (const ConstantTagName* kind : AddableKinds()) EXPECT_NE(ConstantEditorOf(kind->tag), ConstantEditor::kNone);
    // One tag from a gap and one just past the last kind: neither has an editor.
    EXPECT_EQ(ConstantEditorOf(2), ConstantEditor::kNone);
    EXPECT_EQ(ConstantEditorOf(21), ConstantEditor::kNone);
}

TEST(AppendPlaceholder, EachKindWithAndWithoutWhatItNeeds) {
    // #1 Utf8, #2 Class #1, #3 NameAndType #1 #1, #4 Methodref #2 #3.
    auto full = [] {
        PoolOf pool;
        pool.Utf8().U16(kTagClass, 1).Pair(kTagNameAndType, 1, 1).Pair(kTagMethodref, 2, 3);
        return pool;
    };
    struct Case {
        std::uint8_t tag;
        bool with_prerequisites;
        bool appended;
        // Filled from a list of bytes, because a string literal would end at its first zero.
        std::string entry;  // the placeholder's bytes
        std::vector<std::u16string_view> messages;
    };
    // Expected bytes are the tag followed by big-endian operands that point into the full pool:
    // {9, 0, 2, 0, 3} is a Fieldref to Class #2 and NameAndType #3. Kinds that lack several
    // prerequisites must name all of them, in this order.
    const Case cases[] = {
        {kTagUtf8, false, true, {1, 0, 0}, {}},
        {kTagInteger, false, true, {3, 0, 0, 0, 0}, {}},
        {kTagFloat, false, true, {4, 0, 0, 0, 0}, {}},
        {kTagLong, false, true, {5, 0, 0, 0, 0, 0, 0, 0, 0}, {}},
        {kTagDouble, false, true, {6, 0, 0, 0, 0, 0, 0, 0, 0}, {}},
        {kTagClass, true, true, {7, 0, 1}, {}},
        {kTagClass, false, false, {}, {kAddUtf8FirstMessage}},
        {kTagString, false, false, {}, {kAddUtf8FirstMessage}},
        {kTagNameAndType, true, true, {12, 0, 1, 0, 1}, {}},
        {kTagNameAndType, false, false, {}, {kAddUtf8FirstMessage}},
        {kTagFieldref, true, true, {9, 0, 2, 0, 3}, {}},
        {kTagMethodref, false, false, {}, {kAddClassFirstMessage, kAddNameAndTypeFirstMessage}},
        {kTagInterfaceMethodref, false, false, {}, {kAddClassFirstMessage, kAddNameAndTypeFirstMessage}},
        {kTagMethodHandle, true, true, {15, 6, 0, 4}, {}},
        {kTagMethodHandle, false, false, {}, {kAddMethodrefFirstMessage}},
        {kTagMethodType, true, true, {16, 0, 1}, {}},
        {kTagMethodType, false, false, {}, {kAddUtf8FirstMessage}},
        {kTagDynamic, true, true, {17, 0, 0, 0, 3}, {}},
        {kTagInvokeDynamic, false, false, {}, {kAddNameAndTypeFirstMessage}},
        {kTagModule, true, true, {19, 0, 1}, {}},
        {kTagPackage, false, false, {}, {kAddUtf8FirstMessage}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.tag));
        PoolOf pool;
        if (c.with_prerequisites) pool = full();
        // Five slots with the prerequisites and one without, counting slot 0.
        const std::vector<std::string> before = Slots(pool.pool);
        PlaceholderResult result = AppendPlaceholder(pool.pool, c.tag, nullptr);
        EXPECT_EQ(result.messages, c.messages);
        // Has to stop the test on a mismatch, as the lines below read the appended value.
        ASSERT_EQ(result.appended.has_value(), c.appended);
        if (!c.appended) {
            // A refusal must leave no trace in the pool.
            EXPECT_EQ(Slots(pool.pool), before);
            continue;
        }
        // The old size is the new index, here 5 for a full pool. Nothing needs padding, so
        // size_before is the same number.
        EXPECT_EQ(result.appended->index, before.size());
        EXPECT_EQ(result.appended->size_before, before.size());
        EXPECT_EQ(Slots(pool.pool)[result.appended->index], c.entry);
        // A Long or Double also takes the empty slot after it.
        EXPECT_EQ(pool.pool.size(), before.size() + (TakesTwoSlots(c.tag) ? 2 : 1));
    }
}

// The pool holds slot 0, the Utf8 at 1 and the Long at 2. The Integer may not take 3, which
// belongs to the Long, so 3 is filled with an empty slot and the Integer goes to 4.
TEST(AppendPlaceholder, APoolEndingInALongWithoutItsSlotIsPadded) {
    PoolOf pool;
    pool.Utf8();
    // A Long as the class file may end its pool: no empty slot after it.
    pool.pool.push_back(std::make_unique<CONSTANT_U32U32_info>(nullptr, kTagLong, 0u, 1u));
    const std::vector<std::string> before = Slots(pool.pool);
    PlaceholderResult result = AppendPlaceholder(pool.pool, kTagInteger, nullptr);
    ASSERT_TRUE(result.appended);
    EXPECT_EQ(result.appended->index, 4);
    EXPECT_EQ(pool.pool[3], nullptr);
    const std::vector<std::string> after = Slots(pool.pool);
    EXPECT_EQ(std::vector<std::string>(after.begin(), after.begin() + 3), before);  // nothing before it moved
}

// The class file stores the slot count in 16 bits, so a pool has at most 65,535 slots. The cases
// sit on both sides of that limit for entries of one and of two slots.
TEST(AppendPlaceholder, RefusedPastTheLastSlot) {
    struct Case {
        std::size_t slots;
        std::uint8_t tag;
        bool appended;
    };
    const Case cases[] = {
        {65533, kTagLong, true},      // 65,533 + 2 = 65,535
        {65534, kTagInteger, true},   // the last index, 65,534
        {65534, kTagDouble, false},   // would need 65,536 slots
        {65535, kTagUtf8, false},
        {65535, kTagInteger, false},
    };
    for (const Case& c : cases) {
        PoolOf pool;
        while (pool.pool.size() < c.slots) pool.Utf8();
        PlaceholderResult result = AppendPlaceholder(pool.pool, c.tag, nullptr);
        EXPECT_EQ(result.appended.has_value(), c.appended) << c.slots << " " << int(c.tag);
        // A refused entry must not leave padding or half of a pair behind.
        EXPECT_EQ(pool.pool.size(), c.appended ? c.slots + (TakesTwoSlots(c.tag) ? 2 : 1) : c.slots);
        if (!c.appended) {
            // The pool being full is the only message, even for kinds that need no other entry.
            EXPECT_EQ(result.messages, std::vector<std::u16string_view>{kPoolFullMessage});
        }
    }
}

}  // namespace
}  // namespace vel
