// The packer: whatever it is given, the unpacker must give back exactly the same bytes, and on text
// it must find enough matches to compress well.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "aplib_test_support.h"
#include "bytecode/aplib_unpack.h"
#include "jvmspec-pack/aplib_pack.h"

namespace vel {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes RandomBytes(std::size_t count, unsigned alphabet, unsigned seed) {
    std::mt19937 random(seed);
    Bytes bytes(count);
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random() % alphabet);
    return bytes;
}

Bytes ReadFile(const std::string& path, std::size_t limit = SIZE_MAX) {
    std::ifstream in(path, std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() > limit) bytes.resize(limit);
    return bytes;
}

// Packs, then unpacks into a buffer of exactly the original size; returns the packed size.
std::size_t ExpectRoundTrip(const Bytes& data) {
    auto packed = AplibPack(data);
    EXPECT_TRUE(packed.has_value());
    if (!packed) return 0;
    test::GuardedBuffer source(*packed);
    test::GuardedBuffer out(data.size());
    AplibResult result = AplibUnpack(source.span(), out.span());
    EXPECT_EQ(result.status, AplibStatus::kOk);
    EXPECT_EQ(result.written, data.size());
    EXPECT_TRUE(std::equal(data.begin(), data.end(), out.span().begin()));
    return packed->size();
}

TEST(AplibPack, EmptyInputHasNoStream) { EXPECT_FALSE(AplibPack({}).has_value()); }

TEST(AplibPack, RandomDataRoundTrips) {
    for (std::size_t size : {1u, 2u, 3u, 4u, 15u, 16u, 127u, 128u, 1000u, 70000u}) {
        for (unsigned alphabet : {256u, 4u, 2u}) {
            SCOPED_TRACE(testing::Message() << size << " bytes of " << alphabet << " values");
            ExpectRoundTrip(RandomBytes(size, alphabet, static_cast<unsigned>(size * 31 + alphabet)));
        }
    }
}

TEST(AplibPack, RunsAndRepeatsAtEveryDistanceRoundTrip) {
    // Long runs (overlapping copies), and blocks repeated from near, middle and far back, so that
    // every offset range of the format with its length adjustment is used.
    Bytes zeros(100000, 0);
    EXPECT_LT(ExpectRoundTrip(zeros), 32u);
    for (std::size_t distance : {2u, 100u, 127u, 128u, 129u, 1279u, 1280u, 1281u, 31999u, 32000u, 32001u, 70000u}) {
        SCOPED_TRACE(distance);
        Bytes data = RandomBytes(distance, 256, static_cast<unsigned>(distance));
        Bytes block(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(distance, 9)));
        for (int i = 0; i < 3; ++i) {
            data.insert(data.end(), block.begin(), block.end());
            data.push_back(static_cast<std::uint8_t>(i));
        }
        std::size_t base = AplibPack(std::span(data).first(distance))->size();
        std::size_t packed = ExpectRoundTrip(data);
        // The repeats are coded as matches: as literals they would cost more than 30 bytes.
        EXPECT_LT(packed, base + 20);
    }
}

TEST(AplibPack, RealTextAndBinaryRoundTripAndTextCompresses) {
    Bytes text = ReadFile(std::string(VELLMORA_SOURCE_DIR) + "/resources/jvmspec/opcodes.txt");
    ASSERT_GT(text.size(), 10000u);
    EXPECT_LT(ExpectRoundTrip(text), text.size() * 35 / 100);

    Bytes source = ReadFile(std::string(VELLMORA_SOURCE_DIR) + "/src/bytecode/opcode_table.cpp");
    ASSERT_FALSE(source.empty());
    EXPECT_LT(ExpectRoundTrip(source), source.size() / 3);

    Bytes binary = ReadFile("/proc/self/exe", 300000);
    ASSERT_FALSE(binary.empty());
    EXPECT_LT(ExpectRoundTrip(binary), binary.size());
}

}  // namespace
}  // namespace vel
