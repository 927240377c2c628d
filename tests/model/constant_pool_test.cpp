/*
 * Checks how constant pool entries are read from class file bytes, written back, built from text
 * and looked up in a pool. The entry tests hand bytes to CreateConstantPoolEntry or call a
 * constructor, then compare sizes, accessors and the output of Write with literal values. The pool
 * tests work on SamplePool, whose indexes the expectations name directly, so a change in its order
 * breaks them. Each of those tests builds its own pool, because FindOrAddUtf8 appends to the one
 * it is given.
 */
#include <gtest/gtest.h>

#include "class_bytes.h"
#include "model/constant_pool.h"

namespace vel {
namespace {

using test::Bytes;

// The buffer is exactly Size() bytes long, so a Size that is too small shows up as a failed Write.
// EXPECT is used because gtest's ASSERT macros do not compile in a function that returns a value.
std::vector<std::uint8_t> Written(const CDynamicStruct& entry) {
    std::vector<std::uint8_t> out(entry.Size());
    EXPECT_TRUE(entry.Write(out));
    return out;
}

TEST(ConstantPoolEntry, ReadsAndWritesEveryShape) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        // The whole entry with its tag; for the Utf8 "ABC" that is 1 tag byte + 2 length bytes + 3
        // text bytes = 6.
        std::uint32_t size;
    } cases[] = {
        {{1, 0, 3, 'A', 'B', 'C'}, 6},
        {{1, 0, 0}, 3},                                  // an empty string is valid
        {{1, 0, 2, 0xC0, 0x80}, 5},                      // modified UTF-8 zero kept verbatim
        {{3, 0x80, 0, 0, 1}, 5},                         // Integer
        {{4, 0x3F, 0x80, 0, 0}, 5},                      // Float
        {{5, 1, 2, 3, 4, 5, 6, 7, 8}, 9},                // Long
        {{6, 0x40, 9, 0x21, 0xFB, 0x54, 0x44, 0x2D, 0x18}, 9},
        {{7, 0, 9}, 3},                                  // Class
        {{8, 0xFF, 0xFF}, 3},                            // String
        {{9, 0, 1, 0, 2}, 5},                            // Fieldref
        {{10, 0, 1, 0, 2}, 5},
        {{11, 0, 1, 0, 2}, 5},
        {{12, 0, 1, 0, 2}, 5},                           // NameAndType
        {{15, 6, 0, 9}, 4},                              // MethodHandle: one-byte kind, two-byte index
        {{16, 0, 3}, 3},                                 // MethodType
        {{17, 0, 0, 0, 7}, 5},                           // Dynamic
        {{18, 0, 5, 0, 7}, 5},                           // InvokeDynamic
        {{19, 0x12, 0x34}, 3},                           // Module
        {{20, 0, 1}, 3},                                 // Package
    };
    for (const auto& c : cases) {
        // Extra bytes after the entry are not taken.
        std::vector<std::uint8_t> input = c.bytes;
        input.push_back(0xEE);
        auto entry = CreateConstantPoolEntry(input, nullptr);
        // Stops on a null result, since the lines below dereference entry. The tag is printed as
        // an int because a uint8_t would come out as a character.
        ASSERT_TRUE(entry) << int(c.bytes[0]);
        EXPECT_EQ(entry->tag(), c.bytes[0]);
        EXPECT_EQ(entry->Size(), c.size);
        EXPECT_EQ(Written(*entry), c.bytes);
        // Every shorter input fails.
        for (std::size_t n = 0; n < c.bytes.size(); ++n) {
            // A vector of just n bytes, so the reader sees the short length; n = 0 tries an input
            // without even a tag.
            std::vector<std::uint8_t> shortened(c.bytes.begin(), c.bytes.begin() + n);
            EXPECT_FALSE(CreateConstantPoolEntry(shortened, nullptr)) << int(c.bytes[0]) << " cut at " << n;
        }
    }
}

TEST(ConstantPoolEntry, KeepsValuesInHostOrder) {
    auto utf8 = CreateConstantPoolEntry(std::vector<std::uint8_t>{1, 0, 3, 'A', 'B', 'C'}, nullptr);
    // In memory a Utf8 keeps one zero byte after its text. It is not part of the entry, which has
    // size 6 for the same input in the test above.
    EXPECT_EQ(static_cast<CONSTANT_Utf8_info&>(*utf8).Bytes(), (std::vector<std::uint8_t>{'A', 'B', 'C', 0}));
    auto long_entry = CreateConstantPoolEntry(std::vector<std::uint8_t>{5, 1, 2, 3, 4, 5, 6, 7, 8}, nullptr);
    // A cast to a reference throws std::bad_cast if the tag produced another class, so a wrong
    // type cannot go unnoticed.
    auto& pair = dynamic_cast<CONSTANT_U32U32_info&>(*long_entry);
    // Class files store the high byte first, so 01 02 03 04 must give 0x01020304 on a
    // little-endian machine too.
    EXPECT_EQ(pair.First(), 0x01020304u);
    EXPECT_EQ(pair.Second(), 0x05060708u);
    auto klass = CreateConstantPoolEntry(std::vector<std::uint8_t>{7, 0x12, 0x34}, nullptr);
    EXPECT_EQ(dynamic_cast<CONSTANT_U16_info&>(*klass).Value(), 0x1234);
    auto handle = CreateConstantPoolEntry(std::vector<std::uint8_t>{15, 9, 0xAB, 0xCD}, nullptr);
    auto& kind_and_index = dynamic_cast<CONSTANT_U8U16_info&>(*handle);
    EXPECT_EQ(kind_and_index.First(), 9);
    EXPECT_EQ(kind_and_index.Second(), 0xABCD);
}

TEST(ConstantPoolEntry, UnknownTagsAreLoggedAndRefused) {
    // The eight bytes after the tag are as many as a Long or Double needs, so the refusal comes
    // from the tag and not from a short input.
    for (std::uint8_t tag : {0, 2, 13, 14, 21, 22, 255}) {
        CLogMemory log;
        EXPECT_FALSE(CreateConstantPoolEntry(std::vector<std::uint8_t>{tag, 0, 0, 0, 0, 0, 0, 0, 0}, &log));
        char expected[40];
        // Two capital hex digits: tag 13 is logged as 0D.
        std::snprintf(expected, sizeof expected, "unknown const pool (%02X)\n", tag);
        EXPECT_EQ(log.text(), expected);
    }
}

TEST(ConstantPoolEntry, Utf8DeclaredLengthPastTheInputFails) {
    EXPECT_FALSE(CreateConstantPoolEntry(std::vector<std::uint8_t>{1, 0, 5, 'A', 'B'}, nullptr));
}

TEST(ConstantPoolEntry, Utf8ReadingIsTraced) {
    CLogMemory log;
    CreateConstantPoolEntry(std::vector<std::uint8_t>{1, 0, 3, 'a', 'b', 'c'}, &log);
    EXPECT_EQ(log.text(), "CONSTANT_Utf8_info\nabc\n");
}

TEST(ConstantPoolEntry, Utf8FromTextIsModifiedUtf8) {
    CONSTANT_Utf8_info e_acute(u"\u00E9", nullptr);
    EXPECT_FALSE(e_acute.error());
    // U+00E9 needs two bytes: its upper bits 00011 go into C3 and its low six bits 101001 into A9.
    EXPECT_EQ(e_acute.Bytes(), (std::vector<std::uint8_t>{0xC3, 0xA9, 0}));
    EXPECT_EQ(Written(e_acute), (std::vector<std::uint8_t>{1, 0, 2, 0xC3, 0xA9}));
    CONSTANT_Utf8_info emoji(u"\U0001F600", nullptr);  // its two surrogates, three bytes each
    // In UTF-16 this is the pair D83D DE00. D83D becomes ED A0 BD and DE00 becomes ED B8 80, where
    // standard UTF-8 would use a single four-byte sequence.
    EXPECT_EQ(emoji.String(), "\xED\xA0\xBD\xED\xB8\x80");
    EXPECT_EQ(emoji.Text(), u"\U0001F600");
    CONSTANT_Utf8_info zero(std::u16string(1, u'\0'), nullptr);  // never a zero byte
    EXPECT_EQ(zero.String(), "\xC0\x80");
    CONSTANT_Utf8_info lone(std::u16string(1, char16_t(0xDC00)), nullptr);
    EXPECT_FALSE(lone.error());
    EXPECT_EQ(lone.String(), "\xED\xB0\x80");
    // Each U+0000 takes two bytes, so the text is one byte over the 65,535 that the length field
    // can hold. The limit counts bytes, not characters.
    CONSTANT_Utf8_info too_long(std::u16string(32768, u'\0'), nullptr);  // 65,536 bytes
    EXPECT_TRUE(too_long.error());
}

TEST(ConstantPoolEntry, Utf8LongerThanItsLengthFieldIsNotWritten) {
    std::vector<std::uint8_t> text(70000, 'x');
    // Built from raw bytes, so Write has to refuse it: cut to 16 bits, the length 70,000 would be
    // stored as 4,464.
    CONSTANT_Utf8_info huge(nullptr, text);
    std::vector<std::uint8_t> out(huge.Size());
    EXPECT_FALSE(huge.Write(out));
}

TEST(ConstantPoolEntry, WriteWithTooLittleRoomWritesNothing) {
    CONSTANT_U16U16_info entry(nullptr, kTagMethodref, 1, 2);
    // The entry takes 1 + 2 + 2 = 5 bytes, so this is one short. The 0xEE fill would reveal even a
    // lone tag byte written before the refusal.
    std::vector<std::uint8_t> out(4, 0xEE);
    EXPECT_FALSE(entry.Write(out));
    EXPECT_EQ(out, std::vector<std::uint8_t>(4, 0xEE));
}

TEST(ConstantPoolEntry, DisplayNamesInListOrder) {
    // The kinds added later come after the first eleven, so that those keep their positions.
    ASSERT_EQ(kConstantTagNames.size(), 17u);
    EXPECT_EQ(kConstantTagNames[0].tag, kTagUtf8);
    EXPECT_EQ(std::u16string(kConstantTagNames[0].display_name), u"CONSTANT_Utf8");
    // Tag 2 is not in use, so from position 1 the tags run two ahead: position 1 is tag 3 and
    // position 10 is tag 12.
    for (std::size_t i = 1; i < 11; ++i) EXPECT_EQ(kConstantTagNames[i].tag, i + 2);
    // Tags 13 and 14 are skipped as well: position 11 is tag 15 and position 16 is tag 20.
    for (std::size_t i = 11; i < kConstantTagNames.size(); ++i) EXPECT_EQ(kConstantTagNames[i].tag, i + 4);
    // The argument is a tag, not a list position; tag 11 stands at position 9.
    EXPECT_EQ(std::string(FindConstantTagName(11)->structure_name), "CONSTANT_InterfaceMethodref_info");
    EXPECT_EQ(std::string(FindConstantTagName(15)->structure_name), "CONSTANT_MethodHandle_info");
    EXPECT_EQ(std::u16string(FindConstantTagName(20)->display_name), u"CONSTANT_Package");
    for (std::uint8_t unknown : {2, 13, 14, 21}) EXPECT_EQ(FindConstantTagName(unknown), nullptr);
}

// A pool: 0 empty, 1 Utf8 "Code", 2 Class #1, 3 Long, 4 empty, 5 Utf8 invalid bytes, 6 Utf8 "Code",
// 7 NameAndType #1 #6, 8 Utf8 "Co\0x" (a zero byte), 9 Utf8 "Co" U+0000 "x" in modified UTF-8.
ConstantPool SamplePool() {
    ConstantPool pool;
    // Index 0 is never a constant. The null entry keeps vector positions equal to pool indexes.
    pool.emplace_back();
    pool.push_back(std::make_unique<CONSTANT_Utf8_info>(u"Code", nullptr));
    pool.push_back(std::make_unique<CONSTANT_U16_info>(nullptr, kTagClass, 1));
    pool.push_back(std::make_unique<CONSTANT_U32U32_info>(nullptr, kTagLong, 0, 1));
    // A Long takes two indexes, and the second holds nothing. Without this slot, later entries
    // would sit one index too low.
    pool.emplace_back();
    pool.push_back(std::make_unique<CONSTANT_Utf8_info>(nullptr, std::vector<std::uint8_t>{0xFF, 'a'}));
    pool.push_back(std::make_unique<CONSTANT_Utf8_info>(u"Code", nullptr));
    pool.push_back(std::make_unique<CONSTANT_U16U16_info>(nullptr, kTagNameAndType, 1, 6));
    pool.push_back(std::make_unique<CONSTANT_Utf8_info>(nullptr, std::vector<std::uint8_t>{'C', 'o', 0, 'x'}));
    pool.push_back(std::make_unique<CONSTANT_Utf8_info>(nullptr, std::vector<std::uint8_t>{'C', 'o', 0xC0, 0x80, 'x'}));
    return pool;
}

TEST(ConstantPoolOperations, FindTagAndFindUtf8TakeTheSmallestIndex) {
    ConstantPool pool = SamplePool();
    // The answer 0 can mean "not found" because no constant has that index.
    EXPECT_EQ(FindTag(pool, kTagUtf8), 1);
    EXPECT_EQ(FindTag(pool, kTagLong), 3);
    EXPECT_EQ(FindTag(pool, kTagDouble), 0);
    EXPECT_EQ(FindUtf8(pool, u"Code"), 1);
    EXPECT_EQ(FindUtf8(pool, u"code"), 0);              // case-sensitive
    EXPECT_EQ(FindUtf8(pool, u"Cod"), 0);               // whole text
    EXPECT_EQ(FindUtf8(pool, u"\uFFFDa"), 0);           // invalid bytes hold no text
    EXPECT_EQ(FindUtf8(pool, u"Co"), 0);                // a zero byte does not end the string
    // The length is given because a plain literal would end at its zero. Entry 8, with a raw zero
    // byte, is passed over.
    EXPECT_EQ(FindUtf8(pool, std::u16string(u"Co\0x", 4)), 9);  // U+0000 is C0 80
    EXPECT_EQ(FindUtf8(pool, std::nullopt), 0);
}

TEST(ConstantPoolOperations, FindOrAddAppendsOnlyWhatIsMissing) {
    ConstantPool pool = SamplePool();
    // SamplePool has slots 0 to 9, so this is 10, which is also the index the next appended entry
    // gets.
    std::size_t size = pool.size();
    EXPECT_EQ(FindOrAddUtf8(pool, u"Code", nullptr), 1);
    EXPECT_EQ(pool.size(), size);
    EXPECT_EQ(FindOrAddUtf8(pool, u"LineNumberTable", nullptr), size);
    EXPECT_EQ(pool.size(), size + 1);
    EXPECT_EQ(Utf8At(pool, size)->Text(), u"LineNumberTable");
    // A lone surrogate is a code unit of its own, three bytes.
    EXPECT_EQ(FindOrAddUtf8(pool, std::u16string(1, char16_t(0xD800)), nullptr), size + 1);
    EXPECT_EQ(Utf8At(pool, size + 1)->String(), "\xED\xA0\x80");
    EXPECT_EQ(FindOrAddUtf8(pool, std::u16string(70000, u'x'), nullptr), 0);  // cannot be built
    EXPECT_EQ(FindOrAddUtf8(pool, std::nullopt, nullptr), 0);
    // Only two entries were added; the failed calls left no empty slot behind.
    EXPECT_EQ(pool.size(), size + 2);
}

TEST(ConstantPoolOperations, TextsOfValuesCheckEveryIndex) {
    ConstantPool pool = SamplePool();
    EXPECT_EQ(TextOfFirstValue(pool[2].get(), pool), u"Code");
    EXPECT_EQ(TextOfFirstValue(pool[7].get(), pool), u"Code");
    EXPECT_EQ(TextOfSecondValue(pool[7].get(), pool), u"Code");
    EXPECT_EQ(TextOfSecondValue(pool[2].get(), pool), std::nullopt);  // a Class has no second value
    EXPECT_EQ(Utf8OfFirstValue(pool[3].get(), pool), nullptr);         // a Long holds no index
    // Three bad targets: the empty second slot of the Long, an entry that is not a Utf8, and an
    // index past the end.
    CONSTANT_U16_info to_empty(nullptr, kTagClass, 4), to_class(nullptr, kTagClass, 2), outside(nullptr, kTagClass, 99);
    EXPECT_EQ(Utf8OfFirstValue(&to_empty, pool), nullptr);
    EXPECT_EQ(Utf8OfFirstValue(&to_class, pool), nullptr);
    EXPECT_EQ(Utf8OfFirstValue(&outside, pool), nullptr);
    EXPECT_EQ(Utf8OfFirstValue(nullptr, pool), nullptr);
}

}  // namespace
}  // namespace vel
