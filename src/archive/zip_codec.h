#pragma once
// The compressed data of zip entries: raw deflate streams and their CRC-32.
//
// zlib does this work. A zip library (libzip) would do it too, but it hides where each local
// header lies and rewrites the headers of entries it copies, and a save must keep every entry that
// was not changed byte for byte; so the archive layer reads the zip structure itself (zip_layout.h)
// and needs a library only for the data.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vel {

// What inflating a raw deflate stream that declares `size` bytes gave: exactly `size` bytes, or
// none with the reason ("inflates to 12 bytes, not the declared 20"). Never more than `size` bytes
// are produced, whatever the stream holds.
std::optional<std::vector<std::uint8_t>> InflateExactly(std::span<const std::uint8_t> compressed, std::uint64_t size,
                                                        std::string* error);

// `bytes` as a raw deflate stream (zlib's default level, as the JDK's jar tool writes).
std::vector<std::uint8_t> Deflate(std::span<const std::uint8_t> bytes);

std::uint32_t Crc32(std::span<const std::uint8_t> bytes);

}  // namespace vel
