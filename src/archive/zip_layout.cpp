#include "archive/zip_layout.h"

#include <algorithm>
#include <limits>

#include "base/byte_reader.h"

namespace vel {

namespace {

constexpr std::uint16_t kAllOnes16 = 0xffff;
constexpr std::uint32_t kAllOnes32 = 0xffffffff;
// An end record's comment is at most 65,535 bytes long.
constexpr std::size_t kLongestComment = 0xffff;

// Zip's fields are little-endian; every read goes through the bounded reader.
class LeReader {
public:
    LeReader(std::span<const std::uint8_t> bytes, std::size_t position) : reader_(bytes, position) {}
    std::uint16_t U2() { return static_cast<std::uint16_t>(Value(2)); }
    std::uint32_t U4() { return static_cast<std::uint32_t>(Value(4)); }
    std::uint64_t U8() { return Value(8); }
    std::span<const std::uint8_t> Take(std::size_t count) { return reader_.Take(count); }
    bool Skip(std::size_t count) { return reader_.Skip(count); }
    std::size_t position() const { return reader_.position(); }
    bool ok() const { return reader_.ok(); }

private:
    std::uint64_t Value(std::size_t width) {
        auto part = reader_.Take(width);
        std::uint64_t value = 0;
        for (std::size_t i = part.size(); i > 0; --i) value = value << 8 | part[i - 1];
        return value;
    }
    ByteReader reader_;
};


// `offset` + `length` inside `size`, without overflow.
bool Fits(std::uint64_t offset, std::uint64_t length, std::size_t size) {
    return offset <= size && length <= size - offset;
}

bool Fail(std::string* error, std::string reason) {
    if (error) *error = std::move(reason);
    return false;
}

// The end record: the last "PK\5\6" whose comment ends at the end of the file, or failing that
// (bytes after the zip), the last one whose comment fits.
std::optional<std::size_t> FindEndRecord(std::span<const std::uint8_t> bytes, std::size_t header) {
    if (bytes.size() < header + kEndRecordSize) return std::nullopt;
    std::size_t last = bytes.size() - kEndRecordSize;
    std::size_t first = last > kLongestComment + header ? last - kLongestComment : header;
    std::optional<std::size_t> fitting;
    for (std::size_t at = last + 1; at-- > first;) {
        if (Le32At(bytes, at) != kEndRecordSignature) continue;
        std::size_t comment = LeReader(bytes, at + 20).U2();
        if (at + kEndRecordSize + comment == bytes.size()) return at;
        if (!fitting && at + kEndRecordSize + comment <= bytes.size()) fitting = at;
    }
    return fitting;
}

struct DirectoryEnd {
    std::uint64_t entries = 0;
    std::uint64_t size = 0;
    std::uint64_t offset = 0;
};

// The zip64 extra field's values, in the order the format gives them: each present only when its
// 32-bit field is all ones. Positions are relative to `record_start`.
struct Zip64Values {
    bool present = false;  // the zip64 field is there, whatever it holds
    std::optional<std::size_t> size_at, compressed_at, offset_at;
};
Zip64Values FindZip64Values(std::span<const std::uint8_t> bytes, std::size_t extra_start, std::size_t extra_length,
                            std::size_t record_start, bool size_wide, bool compressed_wide, bool offset_wide) {
    Zip64Values found;
    LeReader extra(bytes.first(extra_start + extra_length), extra_start);
    while (extra.ok() && extra.position() + 4 <= extra_start + extra_length) {
        std::uint16_t id = extra.U2();
        std::uint16_t length = extra.U2();
        std::size_t data = extra.position();
        if (!extra.Skip(length)) break;
        if (id != kZip64ExtraId) continue;
        found.present = true;
        std::size_t at = data;
        auto next = [&](bool wide, std::optional<std::size_t>& slot) {
            if (!wide) return;
            if (at + 8 <= data + length) slot = at - record_start;
            at += 8;
        };
        next(size_wide, found.size_at);
        next(compressed_wide, found.compressed_at);
        next(offset_wide, found.offset_at);
        break;
    }
    return found;
}

std::uint64_t Le64At(std::span<const std::uint8_t> bytes, std::size_t at) { return LeReader(bytes, at).U8(); }

// True when a name would leave the folder it is written into: absolute (also in the form of
// another system), with a ".." part, or with bytes no path may hold.
bool IsUnsafeName(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.front() == '\\') return true;
    if (name.size() >= 2 && name[1] == ':') return true;
    if (name.find('\0') != std::string::npos) return true;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0) return true;
        start = end + 1;
    }
    return false;
}

// The length of the data descriptor after an entry's data: with or without its signature, with
// 32- or 64-bit sizes (64 when the local header has a zip64 field). The form whose CRC and sizes
// match the central record and that is followed by the next record wins; failing that, the first
// form that fits; none when no form fits in the file.
std::optional<std::size_t> DescriptorLength(std::span<const std::uint8_t> bytes, std::size_t at,
                                            const ArchiveEntry& entry, bool zip64) {
    std::optional<std::size_t> fallback;
    bool signed_first = Fits(at, 4, bytes.size()) && Le32At(bytes, at) == kDescriptorSignature;
    for (bool with_signature : {signed_first, !signed_first}) {
        for (bool wide : {zip64, !zip64}) {
            std::size_t length = (with_signature ? 4 : 0) + 4 + (wide ? 16 : 8);
            if (!Fits(at, length, bytes.size())) continue;
            if (!fallback) fallback = length;
            LeReader fields(bytes, at + (with_signature ? 4 : 0));
            std::uint32_t crc = fields.U4();
            std::uint64_t compressed = wide ? fields.U8() : fields.U4();
            std::uint64_t size = wide ? fields.U8() : fields.U4();
            // Every record after an entry starts with "PK".
            std::size_t next = at + length;
            bool followed = !Fits(next, 2, bytes.size()) || (bytes[next] == 'P' && bytes[next + 1] == 'K');
            if (crc == entry.crc && compressed == entry.compressed_size && size == entry.size && followed) return length;
        }
    }
    return fallback;
}

bool ReadEnd(std::span<const std::uint8_t> bytes, std::size_t header, ZipLayout& layout, DirectoryEnd& end,
             std::string* error) {
    auto end_at = FindEndRecord(bytes, header);
    if (!end_at) return Fail(error, "No zip end record found: not a zip file");
    LeReader record(bytes, *end_at + 4);
    std::uint16_t disk = record.U2();
    std::uint16_t directory_disk = record.U2();
    record.U2();  // entries on this disk
    end.entries = record.U2();
    end.size = record.U4();
    end.offset = record.U4();
    std::uint16_t comment = record.U2();
    layout.end_offset = *end_at;
    layout.end_length = kEndRecordSize + comment;

    bool wide = end.entries == kAllOnes16 || end.size == kAllOnes32 || end.offset == kAllOnes32;
    if (*end_at >= header + kZip64LocatorSize && Le32At(bytes, *end_at - kZip64LocatorSize) == kZip64LocatorSignature) {
        std::size_t locator = *end_at - kZip64LocatorSize;
        // The zip64 end record ends at the locator. The locator's offset counts from where the
        // other offsets count, which is not known yet: when it does not lead to a record that ends
        // at the locator, the record is looked for back from the locator (its extensible data
        // makes it 56 bytes or longer; up to 64 KiB of that is looked through).
        auto ends_at_locator = [&](std::uint64_t at) {
            return at >= header && Fits(at, 56, locator) && Le32At(bytes, at) == kZip64EndRecordSignature &&
                   Le64At(bytes, at + 4) + 12 == locator - at;
        };
        std::uint64_t stored = Le64At(bytes, locator + 8);
        std::optional<std::size_t> found;
        if (ends_at_locator(stored)) found = static_cast<std::size_t>(stored);
        std::size_t lowest = locator > 56 + kLongestComment + header ? locator - 56 - kLongestComment : header;
        for (std::size_t at = locator >= 56 ? locator - 56 : 0; !found && at >= lowest && at + 56 <= locator; --at) {
            if (ends_at_locator(at)) found = at;
            if (at == 0) break;
        }
        if (!found) return Fail(error, "The zip64 end record is missing");
        LeReader zip64(bytes, *found + 4);
        std::uint64_t length = zip64.U8();
        zip64.Skip(4 + 4 + 4);  // versions, disk, disk of the directory
        zip64.U8();             // entries on this disk
        end.entries = zip64.U8();
        end.size = zip64.U8();
        end.offset = zip64.U8();
        if (!zip64.ok() || length < 44 || length + 12 > locator - *found) return Fail(error, "The zip64 end record is damaged");
        layout.zip64_end_offset = *found;
        layout.zip64_end_length = static_cast<std::size_t>(length + 12);
    } else if (wide) {
        return Fail(error, "The zip64 end record is missing");
    } else if (disk != 0 || directory_disk != 0) {
        return Fail(error, "Archives split over several files cannot be opened");
    }
    return true;
}

}  // namespace

std::uint16_t Le16At(std::span<const std::uint8_t> bytes, std::size_t at) { return LeReader(bytes, at).U2(); }
std::uint32_t Le32At(std::span<const std::uint8_t> bytes, std::size_t at) { return LeReader(bytes, at).U4(); }

void PutLe16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t value) {
    for (int i = 0; i < 2; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}
void PutLe32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}
void PutLe64(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::optional<ZipLayout> ReadZipLayout(std::span<const std::uint8_t> bytes, std::size_t header, std::string* error) {
    ZipLayout layout;
    DirectoryEnd end;
    if (!ReadEnd(bytes, header, layout, end, error)) return std::nullopt;

    // The directory ends where the (zip64) end record starts; what precedes the zip shifts every
    // stored offset by the same amount, unless the offsets were written for the whole file.
    std::size_t directory_end = layout.zip64_end_offset.value_or(layout.end_offset);
    if (end.size > directory_end) return Fail(error, "The central directory is larger than the file"), std::nullopt;
    std::size_t directory = directory_end - static_cast<std::size_t>(end.size);
    if (end.offset > directory) return Fail(error, "The central directory lies outside the file"), std::nullopt;
    layout.base = directory - static_cast<std::size_t>(end.offset);
    if (end.entries > 0 && Le32At(bytes, directory) != kCentralRecordSignature) {
        // The offsets may be right and the directory followed by something: trust the offsets.
        if (Fits(end.offset, end.size, bytes.size()) && Le32At(bytes, end.offset) == kCentralRecordSignature) {
            layout.base = 0;
            directory = static_cast<std::size_t>(end.offset);
        } else {
            return Fail(error, "No central directory where the end record points"), std::nullopt;
        }
    }
    layout.central_offset = directory;
    layout.central_size = static_cast<std::size_t>(end.size);
    if (end.entries > end.size / kCentralRecordSize) {
        return Fail(error, "The end record counts more entries than its central directory holds"), std::nullopt;
    }

    layout.start = directory;
    LeReader central(bytes.first(directory + layout.central_size), directory);
    for (std::uint64_t n = 0; n < end.entries; ++n) {
        ZipRecord record;
        record.central_offset = central.position();
        if (central.U4() != kCentralRecordSignature) {
            return Fail(error, "Central record " + std::to_string(n + 1) + " is damaged"), std::nullopt;
        }
        central.Skip(4);  // versions
        record.flags = central.U2();
        record.entry.method = central.U2();
        central.Skip(4);  // time, date
        record.entry.crc = central.U4();
        std::uint32_t compressed = central.U4();
        std::uint32_t size = central.U4();
        std::uint16_t name_length = central.U2();
        std::uint16_t extra_length = central.U2();
        std::uint16_t comment_length = central.U2();
        central.Skip(8);  // disk, internal and external attributes
        std::uint32_t offset = central.U4();
        auto name = central.Take(name_length);
        std::size_t extra_start = central.position();
        central.Skip(extra_length);
        central.Skip(comment_length);
        if (!central.ok()) return Fail(error, "Central record " + std::to_string(n + 1) + " is cut short"), std::nullopt;
        record.central_length = central.position() - record.central_offset;

        ArchiveEntry& entry = record.entry;
        entry.name.assign(name.begin(), name.end());
        entry.encrypted = (record.flags & (kFlagEncrypted | kFlagStrongEncryption)) != 0;
        entry.directory = !entry.name.empty() && entry.name.back() == '/';
        entry.unsafe_name = IsUnsafeName(entry.name);
        Zip64Values wide = FindZip64Values(bytes, extra_start, extra_length, record.central_offset, size == kAllOnes32,
                                           compressed == kAllOnes32, offset == kAllOnes32);
        record.central_zip64_size = wide.size_at;
        record.central_zip64_compressed = wide.compressed_at;
        record.central_zip64_offset = wide.offset_at;
        auto value = [&](std::uint32_t narrow, const std::optional<std::size_t>& at) {
            return at ? Le64At(bytes, record.central_offset + *at) : std::uint64_t{narrow};
        };
        entry.size = value(size, wide.size_at);
        entry.compressed_size = value(compressed, wide.compressed_at);
        std::uint64_t local = value(offset, wide.offset_at);

        std::string which = "Entry " + entry.name;
        if (local > std::numeric_limits<std::size_t>::max() - layout.base ||
            !Fits(layout.base + local, kLocalHeaderSize, bytes.size()) ||
            Le32At(bytes, layout.base + static_cast<std::size_t>(local)) != kLocalHeaderSignature) {
            return Fail(error, which + " has no local header where its record points"), std::nullopt;
        }
        record.local_offset = layout.base + static_cast<std::size_t>(local);
        LeReader header_fields(bytes, record.local_offset + 26);
        std::uint16_t local_name = header_fields.U2();
        std::uint16_t local_extra = header_fields.U2();
        record.data_offset = record.local_offset + kLocalHeaderSize + local_name + local_extra;
        if (!Fits(record.data_offset, entry.compressed_size, bytes.size())) {
            return Fail(error, which + " is cut short"), std::nullopt;
        }
        std::size_t local_extra_start = record.local_offset + kLocalHeaderSize + local_name;
        bool local_wide = Le32At(bytes, record.local_offset + kLocalCrc + 4) == kAllOnes32 ||
                          Le32At(bytes, record.local_offset + kLocalCrc + 8) == kAllOnes32;
        // A local zip64 field holds both sizes, whichever of them is all ones.
        Zip64Values local_values =
            FindZip64Values(bytes, local_extra_start, local_extra, record.local_offset, true, true, false);
        if (local_wide && local_values.size_at && local_values.compressed_at) {
            record.local_zip64_sizes = local_values.size_at;
        }
        if (record.flags & kFlagDataDescriptor) {
            std::size_t data_end = record.data_offset + static_cast<std::size_t>(entry.compressed_size);
            auto length = DescriptorLength(bytes, data_end, entry, local_values.present);
            if (!length) return Fail(error, which + " has no room for its data descriptor"), std::nullopt;
            record.descriptor_length = *length;
        }
        layout.start = std::min(layout.start, record.local_offset);
        layout.records.push_back(std::move(record));
    }
    // Entries the end record does not count would be lost on save.
    if (Fits(central.position(), 4, directory + layout.central_size) &&
        Le32At(bytes, central.position()) == kCentralRecordSignature) {
        return Fail(error, "The central directory holds more entries than its end record counts"), std::nullopt;
    }
    return layout;
}

}  // namespace vel
