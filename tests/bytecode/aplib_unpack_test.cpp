// The unpacker against streams laid out by hand from the format's rules, so that a fault shared by
// the packer and the unpacker cannot hide; and damaged streams, which must give errors without any
// access outside the buffers (these end at an inaccessible page).

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "aplib_test_support.h"
#include "bytecode/aplib_unpack.h"
#include "jvmspec-pack/aplib_pack.h"

namespace vel {
namespace {

using test::GuardedBuffer;
using test::StreamBuilder;
using Bytes = std::vector<std::uint8_t>;

Bytes FromText(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Unpacks into a buffer of exactly `capacity` bytes.
struct Unpacked {
    AplibStatus status;
    Bytes bytes;
};
Unpacked Unpack(const Bytes& packed, std::size_t capacity) {
    GuardedBuffer source(packed);
    GuardedBuffer out(capacity);
    AplibResult result = AplibUnpack(source.span(), out.span());
    EXPECT_LE(result.written, capacity);
    auto written = out.span().first(std::min(result.written, capacity));
    return {result.status, Bytes(written.begin(), written.end())};
}

void ExpectUnpacksTo(const Bytes& packed, const Bytes& expected) {
    Unpacked exact = Unpack(packed, expected.size());
    EXPECT_EQ(exact.status, AplibStatus::kOk);
    EXPECT_EQ(exact.bytes, expected);
    // One byte less room is an error, never a write past the end.
    if (!expected.empty()) {
        EXPECT_EQ(Unpack(packed, expected.size() - 1).status, AplibStatus::kDestinationFull);
    }
}

// `count` literal bytes that never repeat within 251 positions, so a match in a test can only come
// from the offset the test chose.
Bytes Prefix(std::size_t count) {
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(i % 251 + 1);
    return bytes;
}

StreamBuilder StartWith(const Bytes& prefix) {
    StreamBuilder s;
    s.Byte(prefix[0]);
    for (std::size_t i = 1; i < prefix.size(); ++i) s.Literal(prefix[i]);
    return s;
}

Bytes CopyFrom(Bytes out, std::size_t offset, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) out.push_back(out[out.size() - offset]);
    return out;
}

TEST(AplibUnpack, FirstByteThenEndCode) {
    // 0x41 is copied as it is; the tag byte 0xC0 starts with 1, 1, 0; the byte 0 is the end code.
    ExpectUnpacksTo({0x41, 0xC0, 0x00}, FromText("A"));
}

TEST(AplibUnpack, LiteralsTakeTheirBytesAfterTheTagByte) {
    // Tag 0x30 = 0 0 110 000: two literals and the end code.
    ExpectUnpacksTo({0x41, 0x30, 0x42, 0x43, 0x00}, FromText("ABC"));
}

TEST(AplibUnpack, FourBitOffsetCopiesOneByteAndZeroOffsetWritesZero) {
    // Tags 0x72 = 0 111 0010 (literal B, one byte from 2 back) and 0xE1, 0x80 = 111 0000 110
    // (a zero byte, then the end code).
    ExpectUnpacksTo({0x41, 0x72, 0x42, 0xE1, 0x80, 0x00}, Bytes{'A', 'B', 'A', 0});
    // The largest four-bit offset, 15.
    Bytes prefix = Prefix(15);
    ExpectUnpacksTo(StartWith(prefix).Bits("111").Bits("1111").End().bytes(), CopyFrom(prefix, 15, 1));
}

TEST(AplibUnpack, OneByteMatchHasLengthTwoOrThreeAndMayOverlap) {
    struct Case {
        const char* name;
        Bytes prefix;
        std::uint8_t byte;  // offset << 1 | (length - 2)
        std::size_t offset, length;
    } cases[] = {
        {"length 3 from 2 back", FromText("AB"), 0x05, 2, 3},
        {"length 2 from 1 back (overlapping)", FromText("A"), 0x02, 1, 2},
        {"length 3 from 127 back", Prefix(127), 0xFF, 127, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectUnpacksTo(StartWith(c.prefix).Bits("110").Byte(c.byte).End().bytes(), CopyFrom(c.prefix, c.offset, c.length));
    }
}

TEST(AplibUnpack, GammaNumbersReadValueAndContinueBits) {
    // After a literal, a gamma match with high part 4 (offset 0x100 + low byte 0x2C = 300) and a
    // hand-written length code. 300 is in the range without length adjustment.
    struct Case {
        const char* bits;
        std::size_t length;
    } cases[] = {{"00", 2}, {"10", 3}, {"0100", 4}, {"0110", 5}, {"1100", 6}, {"1110", 7}, {"010100", 8}, {"111110", 15}};
    Bytes prefix = Prefix(300);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        // high part 4 = 100b: pairs (0, more) (0, last) = "0100"
        Bytes packed = StartWith(prefix).Bits("10").Bits("0100").Byte(0x2C).Bits(c.bits).End().bytes();
        ExpectUnpacksTo(packed, CopyFrom(prefix, 300, c.length));
    }
}

TEST(AplibUnpack, GammaMatchHighPartDependsOnWhetherAMatchCameJustBefore) {
    Bytes prefix = Prefix(300);
    // After a literal the high part is (offset >> 8) + 3: 4 for 300.
    Bytes after_literal = StartWith(prefix).Bits("10").Gamma(4).Byte(0x2C).Gamma(3).End().bytes();
    ExpectUnpacksTo(after_literal, CopyFrom(prefix, 300, 3));
    // After a match it is (offset >> 8) + 2: 3 for 300 (here after a one-byte match of 2 from 2
    // back, which makes the output 302 long; offset 300 then reaches byte 2).
    Bytes after_match = StartWith(prefix).Bits("110").Byte(0x04).Bits("10").Gamma(3).Byte(0x2C).Gamma(3).End().bytes();
    ExpectUnpacksTo(after_match, CopyFrom(CopyFrom(prefix, 2, 2), 300, 3));
    // After a match the high part 2 is an ordinary offset below 256, not a repeat: offset 5 (< 128,
    // so the coded length 2 means 4).
    Bytes two_after_match = StartWith(prefix).Bits("110").Byte(0x04).Bits("10").Gamma(2).Byte(0x05).Gamma(2).End().bytes();
    ExpectUnpacksTo(two_after_match, CopyFrom(CopyFrom(prefix, 2, 2), 5, 4));
}

TEST(AplibUnpack, HighPartTwoAfterALiteralRepeatsTheLastOffset) {
    Bytes prefix = Prefix(10);
    // One-byte match of 2 from 7 back sets the last offset; a literal; then 10, gamma 2, and a gamma
    // length 5 copy 5 bytes from 7 back again, with no offset byte in the stream.
    Bytes packed = StartWith(prefix).Bits("110").Byte(7 << 1).Literal('x').Bits("10").Gamma(2).Gamma(5).End().bytes();
    Bytes expected = CopyFrom(prefix, 7, 2);
    expected.push_back('x');
    ExpectUnpacksTo(packed, CopyFrom(expected, 7, 5));
    // The repeat keeps the offset: a second one after another literal uses it too.
    Bytes twice = StartWith(prefix).Bits("110").Byte(7 << 1).Literal('x').Bits("10").Gamma(2).Gamma(2)
                      .Literal('y').Bits("10").Gamma(2).Gamma(3).End().bytes();
    expected = CopyFrom(prefix, 7, 2);
    expected.push_back('x');
    expected = CopyFrom(expected, 7, 2);
    expected.push_back('y');
    ExpectUnpacksTo(twice, CopyFrom(expected, 7, 3));
}

TEST(AplibUnpack, GammaMatchLengthGrowsWithTheOffsetRange) {
    // A coded length of 2 means 2 + 2 below offset 128, 2 from 128 to 1279, 2 + 1 from 1280 to
    // 31999, and 2 + 2 from 32000 on.
    struct Case {
        std::size_t offset, length;
    } cases[] = {{1, 4}, {127, 4}, {128, 2}, {1279, 2}, {1280, 3}, {31999, 3}, {32000, 4}, {40000, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        Bytes prefix = Prefix(c.offset);
        Bytes packed = StartWith(prefix).Bits("10").Gamma((c.offset >> 8) + 3).Byte(c.offset & 0xFF).Gamma(2).End().bytes();
        ExpectUnpacksTo(packed, CopyFrom(prefix, c.offset, c.length));
    }
}

TEST(AplibUnpack, MatchesSetTheLastOffsetButFourBitCopiesDoNot) {
    Bytes prefix = Prefix(300);
    // Gamma match from 300 back, a four-bit copy from 3 back, then a repeat: it reuses 300.
    Bytes packed = StartWith(prefix).Bits("10").Gamma(4).Byte(0x2C).Gamma(2).Bits("111").Bits("0011")
                       .Bits("10").Gamma(2).Gamma(2).End().bytes();
    ExpectUnpacksTo(packed, CopyFrom(CopyFrom(CopyFrom(prefix, 300, 2), 3, 1), 300, 2));
}

TEST(AplibUnpack, DamagedStreamsGiveTheirError) {
    Bytes prefix = Prefix(4);
    struct Case {
        const char* name;
        Bytes packed;
        std::size_t capacity;
        AplibStatus status;
    } cases[] = {
        {"empty stream", {}, 4, AplibStatus::kSourceExhausted},
        {"no room for the first byte", {0x41, 0xC0, 0x00}, 0, AplibStatus::kDestinationFull},
        {"no end code", StartWith(prefix).bytes(), 4, AplibStatus::kSourceExhausted},
        {"tag byte missing", {0x41}, 4, AplibStatus::kSourceExhausted},
        {"literal byte missing", {0x41, 0x00}, 4, AplibStatus::kSourceExhausted},
        {"match byte missing", {0x41, 0xC0}, 4, AplibStatus::kSourceExhausted},
        {"literal past the end", StartWith(prefix).Literal('x').End().bytes(), 4, AplibStatus::kDestinationFull},
        {"four-bit offset before the start", StartWith(prefix).Bits("111").Bits("0101").End().bytes(), 8,
         AplibStatus::kBadOffset},
        {"one-byte match before the start", StartWith(prefix).Bits("110").Byte(5 << 1).End().bytes(), 8,
         AplibStatus::kBadOffset},
        {"gamma match before the start", StartWith(prefix).Bits("10").Gamma(3).Byte(5).Gamma(2).End().bytes(), 16,
         AplibStatus::kBadOffset},
        {"gamma match offset zero", StartWith(prefix).Bits("110").Byte(2).Bits("10").Gamma(2).Byte(0).Gamma(2).End().bytes(),
         16, AplibStatus::kBadOffset},
        {"repeat before any offset", StartWith(prefix).Bits("10").Gamma(2).Gamma(2).End().bytes(), 16,
         AplibStatus::kBadOffset},
        {"match past the end", StartWith(prefix).Bits("110").Byte(3).End().bytes(), 5, AplibStatus::kDestinationFull},
        {"huge gamma length", StartWith(prefix).Bits("110").Byte(2).Literal('x').Bits("10").Gamma(2).Gamma(~0ull).End().bytes(),
         1 << 16, AplibStatus::kDestinationFull},
        {"huge gamma offset", StartWith(prefix).Bits("10").Gamma(~0ull).Byte(0).Gamma(2).End().bytes(), 1 << 16,
         AplibStatus::kBadOffset},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Unpack(c.packed, c.capacity).status, c.status);
    }
}

TEST(AplibUnpack, EndCodeStopsReadingAndReportsTheBytesWritten) {
    // Bytes after the end code are not read.
    Bytes packed = {0x41, 0xC0, 0x00, 0xFF, 0xFF};
    GuardedBuffer out(10);
    AplibResult result = AplibUnpack(packed, out.span());
    EXPECT_EQ(result.status, AplibStatus::kOk);
    EXPECT_EQ(result.written, 1u);
}

Bytes PackedSample() {
    std::string text;
    for (int i = 0; i < 40; ++i) text += "value" + std::to_string(i * i) + (i % 3 ? ", " : "\n");
    return *AplibPack(FromText(text));
}

TEST(AplibUnpack, EveryTruncationIsAnError) {
    Bytes packed = PackedSample();
    std::size_t size = Unpack(packed, 1 << 12).bytes.size();
    for (std::size_t length = 0; length < packed.size(); ++length) {
        SCOPED_TRACE(length);
        Bytes cut(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_EQ(Unpack(cut, size).status, AplibStatus::kSourceExhausted);
    }
}

TEST(AplibUnpack, FlippedBitsNeverReachOutsideTheBuffers) {
    Bytes packed = PackedSample();
    std::size_t size = Unpack(packed, 1 << 12).bytes.size();
    int errors = 0;
    for (std::size_t bit = 0; bit < packed.size() * 8; ++bit) {
        Bytes damaged = packed;
        damaged[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
        if (Unpack(damaged, size).status != AplibStatus::kOk) ++errors;
    }
    // Most flips hit tag bits or offsets and are caught; flips inside literal bytes are not.
    EXPECT_GT(errors, static_cast<int>(packed.size()));
}

TEST(AplibUnpack, RandomBytesNeverReachOutsideTheBuffers) {
    std::mt19937 random(7);
    for (int round = 0; round < 3000; ++round) {
        Bytes packed(random() % 48);
        for (auto& byte : packed) byte = static_cast<std::uint8_t>(random());
        Unpack(packed, random() % 300);
    }
}

}  // namespace
}  // namespace vel
