#pragma once
// Where every part of a zip file lies: the end records, the central directory and, for each entry,
// its central record, local header, data and data descriptor. Reading an entry needs where its data
// starts, and copying it raw needs the exact extent of each part, which a zip library does not tell.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "archive/archive.h"

namespace vel {

// The zip signatures (little-endian "PK" and two digits).
inline constexpr std::uint32_t kLocalHeaderSignature = 0x04034b50;
inline constexpr std::uint32_t kCentralRecordSignature = 0x02014b50;
inline constexpr std::uint32_t kDescriptorSignature = 0x08074b50;
inline constexpr std::uint32_t kEndRecordSignature = 0x06054b50;
inline constexpr std::uint32_t kZip64EndRecordSignature = 0x06064b50;
inline constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
// The id of the zip64 extra field, which holds the 64-bit values of fields set to all ones.
inline constexpr std::uint16_t kZip64ExtraId = 0x0001;

// General purpose flag bits.
inline constexpr std::uint16_t kFlagEncrypted = 0x0001;
inline constexpr std::uint16_t kFlagDataDescriptor = 0x0008;
inline constexpr std::uint16_t kFlagStrongEncryption = 0x0040;

// Offsets of fields inside the fixed part of a local header (30 bytes) and a central record (46).
inline constexpr std::size_t kLocalHeaderSize = 30;
inline constexpr std::size_t kLocalFlags = 6;
inline constexpr std::size_t kLocalCrc = 14;  // then compressed size, uncompressed size (4 each)
inline constexpr std::size_t kCentralRecordSize = 46;
inline constexpr std::size_t kCentralFlags = 8;
inline constexpr std::size_t kCentralCrc = 16;  // then compressed size, uncompressed size (4 each)
inline constexpr std::size_t kCentralLocalOffset = 42;
inline constexpr std::size_t kEndRecordSize = 22;
inline constexpr std::size_t kZip64LocatorSize = 20;

// One entry's parts. Every offset is a position in the file's bytes.
struct ZipRecord {
    ArchiveEntry entry;
    std::uint16_t flags = 0;
    std::size_t central_offset = 0;
    std::size_t central_length = 0;  // fixed part, name, extra fields and comment
    std::size_t local_offset = 0;
    std::size_t data_offset = 0;        // after the local header's name and extra fields
    std::size_t descriptor_length = 0;  // 0 without a data descriptor
    // Where the zip64 extra field holds a 64-bit value instead of its field (relative to the
    // central record's or the local header's start).
    std::optional<std::size_t> central_zip64_size;
    std::optional<std::size_t> central_zip64_compressed;
    std::optional<std::size_t> central_zip64_offset;
    std::optional<std::size_t> local_zip64_sizes;  // uncompressed, then compressed size

    std::size_t LocalHeaderLength() const { return data_offset - local_offset; }
    std::size_t End() const { return data_offset + entry.compressed_size + descriptor_length; }
};

struct ZipLayout {
    // The stored offsets count from here: 0 when they count from the file's start, the length of
    // what precedes the zip when they count from the zip's own start (a script put in front of a
    // jar, a jmod's header).
    std::size_t base = 0;
    // The first entry's local header (or the central directory of an empty zip): everything
    // before it is leading data, kept as it is.
    std::size_t start = 0;
    std::size_t central_offset = 0;
    std::size_t central_size = 0;
    std::optional<std::size_t> zip64_end_offset;  // with its locator just before the end record
    std::size_t zip64_end_length = 0;
    std::size_t end_offset = 0;
    std::size_t end_length = 0;  // fixed part and archive comment
    std::vector<ZipRecord> records;  // in the central directory's order
};

// The layout of the zip in `bytes`, whose first `header` bytes belong to a container format (a
// jmod's), or none with the reason: no end record, or a structure that points outside the file.
std::optional<ZipLayout> ReadZipLayout(std::span<const std::uint8_t> bytes, std::size_t header, std::string* error);

// Little-endian fields, as zip stores them: read (0 past the end) and patched by the writer.
std::uint16_t Le16At(std::span<const std::uint8_t> bytes, std::size_t at);
std::uint32_t Le32At(std::span<const std::uint8_t> bytes, std::size_t at);
void PutLe16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t value);
void PutLe32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value);
void PutLe64(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint64_t value);

}  // namespace vel
