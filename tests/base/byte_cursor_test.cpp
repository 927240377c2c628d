/*
 * Checks the failure rule the bounds-checked reader and writer share: an access that does not fit
 * yields zero, an empty result or no output, and the cursor stays failed afterwards.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "base/byte_reader.h"
#include "base/byte_writer.h"

namespace vel {
namespace {

TEST(ByteReader, ReadsBigEndianAndFailsPastTheEnd) {
    const std::vector<std::uint8_t> bytes = {0x12, 0x34, 0xCA, 0xFE, 0xBA, 0xBE, 0x7F};
    ByteReader reader(bytes);
    EXPECT_EQ(reader.U2(), 0x1234);
    EXPECT_EQ(reader.U4(), 0xCAFEBABEu);
    EXPECT_TRUE(reader.ok());
    EXPECT_EQ(reader.remaining(), 1u);
    EXPECT_EQ(reader.U2(), 0);  // one byte left: the read fails
    EXPECT_FALSE(reader.ok());
    EXPECT_EQ(reader.U1(), 0);  // and stays failed
    // The two good reads took 2 + 4 bytes; neither failed read moved the position.
    EXPECT_EQ(reader.position(), 6u);
}

TEST(ByteReader, TakeOfAHugeCountDoesNotWrap) {
    const std::vector<std::uint8_t> bytes(8, 0xAA);
    ByteReader reader(bytes, 4);
    // 4 + (SIZE_MAX - 2) wraps to 1, which would pass a naive check against the size of 8.
    EXPECT_TRUE(reader.Take(SIZE_MAX - 2).empty());
    EXPECT_FALSE(reader.ok());
    ByteReader past_end(bytes, 9);
    EXPECT_FALSE(past_end.ok());
    EXPECT_FALSE(past_end.Has(0));
}

TEST(ByteWriter, WritesNothingThatDoesNotFit) {
    std::array<std::uint8_t, 5> out{};
    ByteWriter writer(out);
    writer.U2(0x1234);
    writer.U4(0xDEADBEEF);  // needs 4, 3 left
    EXPECT_FALSE(writer.ok());
    writer.U1(0x55);  // a failed writer writes nothing more
    EXPECT_EQ(out, (std::array<std::uint8_t, 5>{0x12, 0x34, 0, 0, 0}));
}

}  // namespace
}  // namespace vel
