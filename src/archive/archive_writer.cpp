// Writing an archive back: every entry that was not changed is copied raw, so that a save changes
// nothing the user did not change.

#include <algorithm>
#include <limits>
#include <system_error>

#include "archive/archive.h"
#include "archive/archive_state.h"
#include "archive/zip_codec.h"
#include "base/file_io.h"

namespace vel {

namespace {

constexpr std::uint64_t kAllOnes32 = 0xffffffff;
constexpr std::uint16_t kAllOnes16 = 0xffff;

bool Fail(ArchiveError* error, std::string reason) {
    if (error) error->reason = std::move(reason);
    return false;
}

void Append(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> part) {
    out.insert(out.end(), part.begin(), part.end());
}

// Puts `value` in a 32-bit field, or in its zip64 slot when the field defers to one. False when
// the value needs 64 bits and the record has no slot for it.
bool PutWide(std::vector<std::uint8_t>& bytes, std::size_t field, const std::optional<std::size_t>& slot,
             std::uint64_t value) {
    if (slot) {
        PutLe64(bytes, *slot, value);
        return true;
    }
    if (value >= kAllOnes32) return false;
    PutLe32(bytes, field, static_cast<std::uint32_t>(value));
    return true;
}

std::string TooLarge(const std::string& name) {
    return "Entry " + name + " would pass 4 GiB, which its records cannot hold";
}

// A changed entry in place of the old one: its local header with new CRC and sizes, then the new
// data, compressed with the entry's method. An entry that had a data descriptor gets none: its
// sizes and CRC are known now and go in the local header (the descriptor's flag is cleared in both
// records), which every reader accepts and which keeps the entry's extent plain.
bool AppendChanged(const std::vector<std::uint8_t>& source, const ZipRecord& record,
                   std::span<const std::uint8_t> contents, std::vector<std::uint8_t>& out,
                   std::vector<std::uint8_t>& central, ArchiveError* error) {
    const ArchiveEntry& entry = record.entry;
    if (entry.encrypted) return Fail(error, "Entry " + entry.name + " is encrypted and cannot be written");
    if (entry.method != 0 && entry.method != 8) {
        return Fail(error, "Entry " + entry.name + " uses compression method " + std::to_string(entry.method) +
                               ", which cannot be written");
    }
    std::vector<std::uint8_t> deflated;
    if (entry.method == 8) deflated = Deflate(contents);
    std::span<const std::uint8_t> data = entry.method == 8 ? std::span<const std::uint8_t>(deflated) : contents;
    std::uint32_t crc = Crc32(contents);
    std::uint16_t flags = record.flags & ~kFlagDataDescriptor;

    std::vector<std::uint8_t> local(source.begin() + record.local_offset, source.begin() + record.data_offset);
    PutLe16(local, kLocalFlags, flags);
    PutLe32(local, kLocalCrc, crc);
    if (record.local_zip64_sizes) {
        PutLe32(local, kLocalCrc + 4, static_cast<std::uint32_t>(kAllOnes32));
        PutLe32(local, kLocalCrc + 8, static_cast<std::uint32_t>(kAllOnes32));
        PutLe64(local, *record.local_zip64_sizes, contents.size());
        PutLe64(local, *record.local_zip64_sizes + 8, data.size());
    } else {
        if (contents.size() >= kAllOnes32 || data.size() >= kAllOnes32) return Fail(error, TooLarge(entry.name));
        PutLe32(local, kLocalCrc + 4, static_cast<std::uint32_t>(data.size()));
        PutLe32(local, kLocalCrc + 8, static_cast<std::uint32_t>(contents.size()));
    }
    PutLe16(central, kCentralFlags, flags);
    PutLe32(central, kCentralCrc, crc);
    if (!PutWide(central, kCentralCrc + 4, record.central_zip64_compressed, data.size()) ||
        !PutWide(central, kCentralCrc + 8, record.central_zip64_size, contents.size())) {
        return Fail(error, TooLarge(entry.name));
    }
    Append(out, local);
    Append(out, data);
    return true;
}

// The end records with the new directory's count, size and place. Fields that defer to the zip64
// end record keep their all-ones value.
bool AppendEnd(const std::vector<std::uint8_t>& source, const ZipLayout& layout, std::uint64_t entries,
               std::uint64_t directory_offset, std::uint64_t directory_size, std::vector<std::uint8_t>& out,
               ArchiveError* error) {
    if (layout.zip64_end_offset) {
        std::vector<std::uint8_t> zip64(source.begin() + *layout.zip64_end_offset,
                                        source.begin() + *layout.zip64_end_offset + layout.zip64_end_length);
        PutLe64(zip64, 24, entries);
        PutLe64(zip64, 32, entries);
        PutLe64(zip64, 40, directory_size);
        PutLe64(zip64, 48, directory_offset);
        std::uint64_t zip64_offset = out.size() - layout.base;
        Append(out, zip64);
        std::vector<std::uint8_t> locator(source.begin() + layout.end_offset - kZip64LocatorSize,
                                          source.begin() + layout.end_offset);
        PutLe64(locator, 8, zip64_offset);
        Append(out, locator);
    }
    std::vector<std::uint8_t> end(source.begin() + layout.end_offset,
                                  source.begin() + layout.end_offset + layout.end_length);
    bool zip64 = layout.zip64_end_offset.has_value();
    auto put16 = [&](std::size_t at, std::uint64_t value) {
        if (zip64 && Le16At(end, at) == kAllOnes16) return true;
        if (value >= kAllOnes16) return false;
        PutLe16(end, at, static_cast<std::uint16_t>(value));
        return true;
    };
    auto put32 = [&](std::size_t at, std::uint64_t value) {
        if (zip64 && Le32At(end, at) == kAllOnes32) return true;
        if (value >= kAllOnes32) return false;
        PutLe32(end, at, static_cast<std::uint32_t>(value));
        return true;
    };
    if (!put16(8, entries) || !put16(10, entries) || !put32(12, directory_size) || !put32(16, directory_offset)) {
        return Fail(error, "The archive would pass 4 GiB, which its end record cannot hold");
    }
    Append(out, end);
    return true;
}

std::optional<std::vector<std::uint8_t>> BuildZip(const ArchiveData& state, const ArchiveChanges& changes,
                                                  ArchiveError* error) {
    const std::vector<std::uint8_t>& source = state.bytes;
    const ZipLayout& layout = state.layout;
    // Leading data (a launcher script, a jmod's header) stays as it is, so the offsets keep
    // counting from where they counted.
    std::vector<std::uint8_t> out(source.begin(), source.begin() + layout.start);
    std::vector<std::uint8_t> directory;
    std::uint64_t count = 0;
    for (std::size_t index = 0; index < layout.records.size(); ++index) {
        if (changes.removed.contains(index)) continue;
        const ZipRecord& record = layout.records[index];
        std::uint64_t local_offset = out.size() - layout.base;
        std::vector<std::uint8_t> central(source.begin() + record.central_offset,
                                          source.begin() + record.central_offset + record.central_length);
        if (auto changed = changes.contents.find(index); changed != changes.contents.end()) {
            if (!AppendChanged(source, record, changed->second, out, central, error)) return std::nullopt;
        } else {
            out.insert(out.end(), source.begin() + record.local_offset, source.begin() + record.End());
        }
        if (!PutWide(central, kCentralLocalOffset, record.central_zip64_offset, local_offset)) {
            Fail(error, TooLarge(record.entry.name));
            return std::nullopt;
        }
        Append(directory, central);
        ++count;
    }
    std::uint64_t directory_offset = out.size() - layout.base;
    Append(out, directory);
    if (!AppendEnd(source, layout, count, directory_offset, directory.size(), out, error)) return std::nullopt;
    return out;
}

bool WriteZip(const ArchiveData& state, const ArchiveChanges& changes, const std::filesystem::path& target,
              ArchiveError* error) {
    std::error_code code;
    if (std::filesystem::is_directory(target, code)) return Fail(error, "An archive cannot be saved as a folder");
    auto bytes = BuildZip(state, changes, error);
    if (!bytes) return false;
    FileWriteFailure failure;
    auto staged = StagedFile::Write(target, *bytes, LinkHandling::kFollow, &failure);
    if (!staged || !staged->Commit(&failure)) return Fail(error, FileWriteFailureReason(failure));
    return true;
}

// A folder saved in place: the changed files are staged and put in place together (the ones put
// in place are taken back when a later one fails), then the removed files are deleted.
bool WriteFolderInPlace(const ArchiveData& state, const ArchiveChanges& changes, ArchiveError* error) {
    std::vector<StagedFile> staged;
    FileWriteFailure failure;
    for (const auto& [index, contents] : changes.contents) {
        auto file = StagedFile::Write(state.path / state.entries[index].name, contents, LinkHandling::kReplace, &failure);
        if (!file) return Fail(error, state.entries[index].name + ": " + FileWriteFailureReason(failure));
        staged.push_back(std::move(*file));
    }
    for (std::size_t done = 0; done < staged.size(); ++done) {
        if (!staged[done].Commit(&failure)) {
            while (done-- > 0) staged[done].Revert();
            return Fail(error, FileWriteFailureReason(failure));
        }
    }
    for (std::size_t index : changes.removed) {
        std::error_code code;
        std::filesystem::remove(state.path / state.entries[index].name, code);
        if (code) return Fail(error, state.entries[index].name + ": " + code.message());
    }
    return true;
}

// A folder saved as a new one: every entry that was not removed, changed or as it is.
bool WriteFolderCopy(const Archive& archive, const ArchiveChanges& changes, const std::filesystem::path& target,
                     ArchiveError* error) {
    const auto& entries = archive.Entries();
    for (std::size_t index = 0; index < entries.size(); ++index) {
        if (changes.removed.contains(index)) continue;
        if (entries[index].unsafe_name) return Fail(error, "Entry " + entries[index].name + " is not a safe path");
        std::optional<std::vector<std::uint8_t>> read;
        if (!changes.contents.contains(index)) {
            read = archive.Read(index, error);
            if (!read) return false;
        }
        const auto& contents = read ? *read : changes.contents.at(index);
        std::filesystem::path file = target / entries[index].name;
        std::error_code code;
        std::filesystem::create_directories(file.parent_path(), code);
        if (code) return Fail(error, entries[index].name + ": " + code.message());
        FileWriteFailure failure;
        auto staged = StagedFile::Write(file, contents, LinkHandling::kReplace, &failure);
        if (!staged || !staged->Commit(&failure)) {
            return Fail(error, entries[index].name + ": " + FileWriteFailureReason(failure));
        }
    }
    return true;
}

}  // namespace

bool WriteArchive(const Archive& archive, const ArchiveChanges& changes, const std::filesystem::path& target,
                  ArchiveError* error) {
    const ArchiveData& state = *archive.state_;
    std::size_t count = state.entries.size();
    bool known = std::all_of(changes.removed.begin(), changes.removed.end(), [&](std::size_t i) { return i < count; }) &&
                 std::all_of(changes.contents.begin(), changes.contents.end(), [&](const auto& c) { return c.first < count; });
    if (!known) return Fail(error, "A change names an entry the archive does not have");
    if (state.kind != ArchiveKind::kFolder) return WriteZip(state, changes, target, error);

    std::error_code code;
    if (std::filesystem::exists(target, code) && !std::filesystem::is_directory(target, code)) {
        return Fail(error, "A folder can only be saved as a folder");
    }
    if (std::filesystem::equivalent(target, state.path, code)) return WriteFolderInPlace(state, changes, error);
    return WriteFolderCopy(archive, changes, target, error);
}

}  // namespace vel
