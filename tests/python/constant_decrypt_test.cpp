// Which decrypted strings may become a Utf8 constant: the Java VM refuses a class whose constant
// is not modified UTF-8.

#include "python/constant_decrypt.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "base/logger.h"
#include "base/text_convert.h"
#include "model/constant_pool.h"

namespace vel::test {
namespace {

// One byte string and the verdict on it: no refusal means that it may be stored, otherwise the
// text is compared in full.
struct StorableCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::optional<std::u16string> refusal;  // for constant 7
};

// The common end of the refusals, so that a case spells out just the offending byte and its
// position.
const std::u16string kTail =
    u", which a Utf8 constant cannot hold: the Java VM would refuse to load the class. (The zero byte that ends "
    u"the script's input is not part of the string.) Nothing was saved.";

class UnstorableDecryptionTest : public testing::TestWithParam<StorableCase> {};

TEST_P(UnstorableDecryptionTest, NamesTheFirstForbiddenByte) {
    const StorableCase& c = GetParam();
    CONSTANT_Utf8_info entry(nullptr, c.bytes);
    EXPECT_EQ(UnstorableDecryption(entry, 7), c.refusal);
}

// Positions count bytes from 0, and the first forbidden byte wins: in "zero first" the 0xF0 at
// position 2 goes unmentioned. C0 80 is how modified UTF-8 writes a zero, and ED A0 80 is a lone
// surrogate, which it allows though standard UTF-8 does not. C1 81 would decode to 0x41, the
// letter A, which has to be written as one byte. E4 B8 lacks its third byte, so the lead byte at
// position 0 is the one reported.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnstorableDecryptionTest,
    testing::Values(
        StorableCase{"text", {'a', 'b', 'c'}, std::nullopt},
        StorableCase{"encoded zero and three byte forms", {0xC0, 0x80, 0xE2, 0x82, 0xAC, 0xED, 0xA0, 0x80},
                     std::nullopt},
        StorableCase{"highest allowed byte", {'a', 0xEF, 0xBF, 0xBF}, std::nullopt},
        StorableCase{"the input's zero kept at the end", {'a', 'b', 'c', 0},
                     u"The decrypted string of constant 7 holds a zero byte at position 3" + kTail},
        StorableCase{"zero first", {0, 'a', 0xF0},
                     u"The decrypted string of constant 7 holds a zero byte at position 0" + kTail},
        StorableCase{"F0", {'a', 0xF0, 0x9F, 0x98, 0x80},
                     u"The decrypted string of constant 7 holds a byte from 0xF0 to 0xFF at position 1" + kTail},
        StorableCase{"FF", {'a', 'b', 0xFF},
                     u"The decrypted string of constant 7 holds a byte from 0xF0 to 0xFF at position 2" + kTail},
        StorableCase{"overlong form of a letter", {'a', 0xC1, 0x81},
                     u"The decrypted string of constant 7 holds the byte 0xC1, which starts no modified UTF-8 "
                     u"sequence, at position 1" + kTail},
        StorableCase{"continuation without a lead", {'a', 'b', 0xBF},
                     u"The decrypted string of constant 7 holds the byte 0xBF, which starts no modified UTF-8 "
                     u"sequence, at position 2" + kTail},
        StorableCase{"three-byte form cut short", {0xE4, 0xB8},
                     u"The decrypted string of constant 7 holds the byte 0xE4, which starts no modified UTF-8 "
                     u"sequence, at position 0" + kTail}),
    [](const testing::TestParamInfo<StorableCase>& info) {
        // GoogleTest accepts letters, digits and underscores in a test name, so other characters
        // become underscores: "zero first" turns into "zero_first". The names must still differ
        // after that. The cast is needed because isalnum is undefined for negative char values.
        std::string name;
        for (const char* c = info.param.name; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

// Without the second argument the "of constant 7" part drops out, while the position is still
// given.
TEST(UnstorableDecryption, WithoutAnIndexTheMessageNamesNoConstant) {
    CONSTANT_Utf8_info entry(nullptr, std::vector<std::uint8_t>{'x', 0});
    EXPECT_EQ(UnstorableDecryption(entry), u"The decrypted string holds a zero byte at position 1" + kTail);
}

// Storing decrypted strings: each in the slot of its constant; a slot that is no Utf8 constant (for
// one string) or no slot of the pool (for many) stores nothing.
TEST(StoreDecryption, StoresInTheSlotsOrNothing) {
    CLogDummy logger;
    CClassFile klass(&logger);
    ConstantPool& pool = klass.Pool();
    const std::uint16_t first = AppendConstant(pool, std::make_unique<CONSTANT_Utf8_info>(u"one", &logger));
    const std::uint16_t second = AppendConstant(pool, std::make_unique<CONSTANT_Utf8_info>(u"two", &logger));
    // A String constant that refers to the first text: a slot that exists in the pool but holds no
    // Utf8.
    const std::uint16_t string = AppendConstant(pool, std::make_unique<CONSTANT_U16_info>(&logger, kTagString, first));
    ASSERT_TRUE(first && second && string);
    // Looks the constant up again on each call, so it shows what the pool holds at that moment.
    const auto text = [&](std::uint16_t index) { return Utf8At(pool, index)->Text(); };

    const CONSTANT_Utf8_info result(u"plain", &logger);
    EXPECT_TRUE(ReplaceUtf8Bytes(klass, second, result));
    EXPECT_EQ(text(second), u"plain");
    // Three refusals: a constant of another type, slot 0, and an index beyond the pool.
    EXPECT_FALSE(ReplaceUtf8Bytes(klass, string, result));
    EXPECT_FALSE(ReplaceUtf8Bytes(klass, 0, result));
    EXPECT_FALSE(ReplaceUtf8Bytes(klass, 99, result));
    EXPECT_EQ(pool[string]->tag(), kTagString);

    // The first entry is good and the second has the index pool.size(), one past the last slot.
    // The first text must stay "one", so a batch is stored whole or not at all.
    std::vector<DecryptedConstant> past_the_pool;
    past_the_pool.push_back({first, std::make_unique<CONSTANT_Utf8_info>(u"new one", &logger)});
    past_the_pool.push_back({static_cast<std::uint16_t>(pool.size()), std::make_unique<CONSTANT_Utf8_info>(u"x", &logger)});
    EXPECT_FALSE(StoreDecryptedConstants(klass, past_the_pool));
    EXPECT_EQ(text(first), u"one");
    // A refused batch keeps its entries for the caller, whereas a stored one is emptied, as
    // checked below.
    EXPECT_EQ(past_the_pool.size(), 2u);

    std::vector<DecryptedConstant> decrypted;
    decrypted.push_back({first, std::make_unique<CONSTANT_Utf8_info>(u"new one", &logger)});
    decrypted.push_back({second, std::make_unique<CONSTANT_Utf8_info>(u"new two", &logger)});
    EXPECT_TRUE(StoreDecryptedConstants(klass, decrypted));
    EXPECT_TRUE(decrypted.empty());
    EXPECT_EQ(text(first), u"new one");
    EXPECT_EQ(text(second), u"new two");
}

}  // namespace
}  // namespace vel::test
