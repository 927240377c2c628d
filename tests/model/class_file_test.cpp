/*
 * Tests loading a whole class file, saving it, and the state that a failed load leaves behind.
 * Each test builds the bytes of a class, loads them into the fixture's object, and then checks the
 * parsed parts, the exact log text or the bytes that Serialize returns. A successful load followed
 * by a save must give the same bytes, apart from data after the end of the class. A failed load
 * must leave an empty object, which can then be loaded again.
 */
#include <gtest/gtest.h>

#include "class_bytes.h"
#include "model/attribute_types.h"
#include "model/class_file.h"

namespace vel {
namespace {

using test::Bytes;

// A small well-formed class: 1 Utf8 "A", 2 Class #1, 3 Utf8 "I", 4 Class #3, 5 Long, (6), 7 Utf8
// "SourceFile", 8 String #1; interface #4; one field and one method without attributes; a
// SourceFile class attribute.
Bytes SmallClass(std::uint32_t magic = 0xCAFEBABE) {
    // The count is one more than the last index: entries reach index 8, with 6 taken by the second
    // half of the Long, so it is 9.
    Bytes b = test::ClassHeader(9, magic);
    b.utf8("A").u1(7).u2(1).utf8("I").u1(7).u2(3).u1(5).u4(1).u4(2).utf8("SourceFile").u1(8).u2(1);
    b.raw(test::ClassBody({4}, 2, 2));
    b.u2(1).u2(0x0002).u2(1).u2(3).u2(0);  // field
    b.u2(1).u2(0x0001).u2(1).u2(3).u2(0);  // method
    b.u2(1).attribute(7, Bytes().u2(1));
    return b;
}

class ClassFileTest : public ::testing::Test {
protected:
    // Declared before the class, which is given its address, so the log is destroyed after it.
    CLogMemory log{kLogFailure};
    CClassFile klass{&log};

    bool Load(const Bytes& bytes) { return klass.LoadFromBytes(bytes.v, u"T.class"); }
    // What must hold after a failed load: no part read before the error is left in the object.
    void ExpectEmpty() {
        EXPECT_TRUE(klass.Pool().empty());
        EXPECT_TRUE(klass.Interfaces().empty());
        EXPECT_TRUE(klass.Fields().empty());
        EXPECT_TRUE(klass.Methods().empty());
        EXPECT_TRUE(klass.Attributes().empty());
        EXPECT_EQ(klass.ConstantPoolCount(), 0u);
        EXPECT_FALSE(klass.Loaded());
    }
};

TEST_F(ClassFileTest, LoadsAndWritesBackByteForByte) {
    Bytes bytes = SmallClass();
    ASSERT_TRUE(Load(bytes)) << log.text();
    EXPECT_TRUE(klass.Loaded());
    EXPECT_EQ(klass.FileName(), u"T.class");
    EXPECT_EQ(klass.ConstantPoolCount(), 9u);
    ASSERT_EQ(klass.Pool().size(), 9u);
    EXPECT_EQ(klass.Pool()[0], nullptr);
    // The Long at index 5 also takes index 6, which has no bytes in the file and stays empty.
    EXPECT_EQ(klass.Pool()[6], nullptr);  // after the Long
    EXPECT_EQ(klass.ThisClass(), 2);
    EXPECT_EQ(klass.Interfaces(), std::vector<std::uint16_t>{4});
    EXPECT_EQ(klass.Fields().size(), 1u);
    EXPECT_EQ(klass.Methods().size(), 1u);
    EXPECT_EQ(klass.Attributes()[0]->BodyAs<CAttrSourceFile>()->Value(), 1);
    EXPECT_EQ(klass.Serialize(), bytes.v);
}

// Whatever follows it, a file without the magic number is no class file, and none is made of it.
TEST_F(ClassFileTest, AnotherMagicNumberIsRefused) {
    EXPECT_FALSE(Load(SmallClass(0x12345678)));
    ASSERT_TRUE(klass.LastLoadError().has_value());
    EXPECT_EQ(*klass.LastLoadError(), (LoadError{LoadErrorKind::kBadMagic, 0, 0x12345678, 4}));
    ExpectEmpty();
    // The exact match shows that reading stops at the magic number, with no message about what
    // follows.
    EXPECT_EQ(log.text(), "Bad magic number.\n");
}

TEST_F(ClassFileTest, ConstantPoolEdges) {
    // count 1: one empty slot, no entries
    Bytes one = test::ClassHeader(1);
    one.raw(test::ClassBody()).u2(0).u2(0).u2(0);
    ASSERT_TRUE(Load(one)) << log.text();
    EXPECT_EQ(klass.Pool().size(), 1u);
    EXPECT_EQ(klass.Serialize(), one.v);

    // a Long at the last index: no empty slot follows it
    Bytes last_long = test::ClassHeader(3);
    last_long.utf8("x").u1(5).u4(0).u4(7).raw(test::ClassBody()).u2(0).u2(0).u2(0);
    ASSERT_TRUE(Load(last_long)) << log.text();
    // The Long sits at index 2, the last one a count of 3 allows. The reader must not add a fourth
    // slot, or the saved count would differ from the one read.
    EXPECT_EQ(klass.Pool().size(), 3u);
    EXPECT_EQ(klass.Serialize(), last_long.v);

    // count 0
    Bytes zero = test::ClassHeader(0);
    zero.raw(test::ClassBody()).u2(0).u2(0).u2(0);
    EXPECT_FALSE(Load(zero));
    // The log is not cleared between the loads, so this match also shows that the two before it
    // reported nothing.
    EXPECT_EQ(log.text(), "constant_pool_count cannot be 0\n");
}

TEST_F(ClassFileTest, UnknownConstantFailsWithItsNumber) {
    Bytes bytes = test::ClassHeader(4);
    bytes.utf8("x").u1(21).u1(1).u2(1).utf8("y");  // 21: no kind has that tag
    EXPECT_FALSE(Load(bytes));
    // The number counts entries from 0, so it is one less than the pool index: the bad tag stands
    // at index 2 and is reported as 1.
    EXPECT_EQ(log.text(), "Cannot create cp_info object (num 1).\n");
    ExpectEmpty();
}

// The kinds of later class files: each is read with its own length, so the entries after it stay
// in place, and the class is written back unchanged.
TEST_F(ClassFileTest, NewerConstantKindsKeepThePoolInPlace) {
    Bytes bytes = test::ClassHeader(13);
    bytes.utf8("x")                  // 1
        .u1(15).u1(6).u2(9)          // 2 MethodHandle
        .u1(16).u2(1)                // 3 MethodType
        .u1(17).u2(0).u2(10)         // 4 Dynamic
        .u1(18).u2(1).u2(10)         // 5 InvokeDynamic
        .u1(19).u2(1)                // 6 Module
        .u1(20).u2(1)                // 7 Package
        .utf8("C")                   // 8
        .u1(10).u2(11).u2(10)        // 9 Methodref
        .u1(12).u2(1).u2(1)          // 10 NameAndType
        .u1(7).u2(8)                 // 11 Class
        .utf8("after");              // 12
    bytes.raw(test::ClassBody({}, 11)).u2(0).u2(0).u2(0);  // no fields, methods or attributes
    ASSERT_TRUE(Load(bytes)) << log.text();
    const std::uint8_t tags[] = {1, 15, 16, 17, 18, 19, 20, 1, 10, 12, 7, 1};
    // No entry here takes two slots, so tags[i] belongs to index i + 1. A wrong length for one
    // kind would shift every entry after it, and the tags or the last text would no longer match.
    for (std::size_t i = 0; i < std::size(tags); ++i) EXPECT_EQ(klass.Pool()[i + 1]->tag(), tags[i]) << i + 1;
    EXPECT_EQ(Utf8At(klass.Pool(), 12)->Text(), u"after");
    EXPECT_EQ(klass.Serialize(), bytes.v);
}

// An interface index must lead to a Class entry, and that entry's name index to a Utf8. Each bad
// index is placed after the valid interface 4, so the check that the object is empty also covers
// an interface already accepted.
TEST_F(ClassFileTest, InterfaceChecks) {
    struct Case {
        std::uint16_t interface;
        const char* message;
    } cases[] = {
        {6, "Invalid interface index (6 of 9).\n"},   // the empty slot after the Long
        {0, "Invalid interface index (0 of 9).\n"},
        {40, "Invalid interface index (40 of 9).\n"},
        {8, "Invalid interface type (8).\n"},         // a String
        {2, nullptr},
    };
    for (const auto& c : cases) {
        log.clear();
        Bytes b = test::ClassHeader(9);
        b.utf8("A").u1(7).u2(1).utf8("I").u1(7).u2(3).u1(5).u4(1).u4(2).utf8("SourceFile").u1(8).u2(1);
        b.raw(test::ClassBody({4, c.interface}, 2, 2)).u2(0).u2(0).u2(0);
        EXPECT_EQ(Load(b), c.message == nullptr);
        if (c.message) {
            EXPECT_EQ(log.text(), c.message);
            ExpectEmpty();
        }
    }
    // A Class whose name index leads nowhere or to a non-Utf8 entry.
    for (auto [name, message] : {std::pair<std::uint16_t, const char*>{9, "Invalid interface name index (9 of 4).\n"},
                                 {2, "Invalid interface name type (7).\n"}}) {
        log.clear();
        Bytes b = test::ClassHeader(4);
        // Entry 3 is the Class under test. Its name index is either 9, outside the 4 slots, or 2,
        // which is a Class; the 7 in that message is the tag found there.
        b.utf8("A").u1(7).u2(1).u1(7).u2(name);
        b.raw(test::ClassBody({3}, 2, 2)).u2(0).u2(0).u2(0);
        EXPECT_FALSE(Load(b));
        EXPECT_EQ(log.text(), message);
    }
}

TEST_F(ClassFileTest, SecondLoadResetsEvenWhenItFails) {
    ASSERT_TRUE(Load(SmallClass()));
    klass.SetModified();
    // Ends right after a valid magic number, so the load fails later than that check. By then the
    // contents, file name and modified flag of the first load must be gone.
    EXPECT_FALSE(Load(Bytes().u4(0xCAFEBABE)));
    ExpectEmpty();
    EXPECT_FALSE(klass.Modified());
    EXPECT_TRUE(klass.FileName().empty());
}

TEST_F(ClassFileTest, SavingRecomputesCountsAndDropsTrailingBytes) {
    Bytes bytes = SmallClass();
    Bytes trailing = bytes;
    trailing.u4(0xDEADBEEF);
    ASSERT_TRUE(Load(trailing));
    EXPECT_EQ(klass.TrailingByteCount(), 4u);
    EXPECT_EQ(klass.Serialize(), bytes.v);

    // Delete the last entry (the String) and the interface.
    klass.Pool().pop_back();
    klass.Interfaces().clear();
    auto written = klass.Serialize();
    ASSERT_TRUE(written);
    EXPECT_EQ(klass.ConstantPoolCount(), 8u);
    CClassFile again(&log);
    ASSERT_TRUE(again.LoadFromBytes(*written, u"again"));
    EXPECT_EQ(again.ConstantPoolCount(), 8u);
    EXPECT_TRUE(again.Interfaces().empty());
}

TEST_F(ClassFileTest, AnEmptySlotOutsideTheTwoSlotRuleIsNotWritten) {
    ASSERT_TRUE(Load(SmallClass()));
    // Slot 3 held a Utf8 and does not follow a Long. Leaving it out of the file would shift the
    // later entries, so the save fails instead; slots 0 and 6 are empty by rule.
    klass.Pool()[3].reset();
    EXPECT_FALSE(klass.Serialize());
    EXPECT_EQ(log.text(), "Cannot write constant pool entry 3.\n");
}

// Cuts the class at each length from 0 up to one byte short. The same object is used throughout,
// so every load also starts from what the previous failure left.
TEST_F(ClassFileTest, EveryTruncationFailsWithAMessage) {
    Bytes bytes = SmallClass();
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        log.clear();
        EXPECT_FALSE(klass.LoadFromBytes(std::span(bytes.v).first(n), u"cut")) << n;
        EXPECT_FALSE(log.text().empty()) << n;
        ExpectEmpty();
    }
}

TEST_F(ClassFileTest, ReadingIsTracedAtLevelFive) {
    log.set_level(kLogTrace);
    ASSERT_TRUE(Load(SmallClass()));
    // Each part is searched for separately, so text between them does not matter. Positions are
    // file offsets in hexadecimal: the first entry follows the 10-byte header at 0A, and the Long
    // comes after entries of 4, 3, 4 and 3 bytes, at 24, which is 18. Sizes include the tag, so
    // the Long's is 9.
    const char* expected[] = {
        "magic: CAFEBABE\nmin ver: 0\nmaj ver: 52\n",
        "magic: CAFEBABE\nmin ver: 0\nmaj ver: 52\nconst pools: 9\n",
        "CONSTANT_Utf8_info\nA\n000. pos: 0000000A, size: 4\n",
        "CONSTANT_Long_info\n004. pos: 00000018, size: 9\n",
        "interfaces: 1\n4\ninterface[0]: I\n",
    };
    for (const char* part : expected) EXPECT_NE(log.text().find(part), std::string::npos) << part;
}

}  // namespace
}  // namespace vel
