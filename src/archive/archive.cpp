/*
 * Opens a zip, a jmod or a folder as one immutable list of entries and reads single entries with
 * checks. Open hands a folder to ListFolder and reads any other path whole for OpenBytes, which
 * parses the zip layout and copies its records into the entry list. The result sits in a shared
 * const state, so copies of an Archive are cheap and several threads can read at once. Read checks
 * the index and the declared facts first, then takes the contents from the bytes in memory or from
 * the file on disk. Failures travel as a reason in the optional ArchiveError and an empty result.
 */
#include "archive/archive.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "archive/archive_state.h"
#include "archive/zip_codec.h"
#include "base/file_io.h"

namespace vel {

namespace {

// A jmod starts with "JM", major version 1, minor version 0; the zip behind it counts its offsets
// from after these bytes.
constexpr std::uint8_t kJmodHeader[] = {'J', 'M', 1, 0};

// Returns false so that a bool function can fail in one statement; functions that return an
// optional discard the value and return nullopt. `error` may be null.
bool Fail(ArchiveError* error, std::string reason) {
    if (error) error->reason = std::move(reason);
    return false;
}

std::string SystemReason(const std::error_code& code) { return code.message(); }

// Why a whole file could not be read, as the end of a sentence.
std::string ReadFailureReason(const FileReadFailure& failure) {
    // A system error number says most, so it wins over the kind of failure.
    if (failure.error_number) return std::error_code(failure.error_number, std::generic_category()).message();
    if (failure.kind == FileReadFailure::kOutOfMemory) {
        return "Not enough memory for its " + std::to_string(failure.size) + " bytes";
    }
    return "The file changed while it was read";
}

bool IsJmod(std::span<const std::uint8_t> bytes) {
    // The size is tested first because std::equal would read past the end of a shorter file.
    return bytes.size() >= sizeof kJmodHeader && std::equal(std::begin(kJmodHeader), std::end(kJmodHeader), bytes.begin());
}

// The facts about a zip that do not stop it opening.
std::vector<std::string> ZipNotes(const ZipLayout& layout, std::size_t header) {
    std::vector<std::string> notes;
    // The jmod header is part of the format and is not counted as leading data: a start of 16
    // behind a 4-byte header leaves 12. Taking the minimum keeps the unsigned subtraction from
    // wrapping when the start lies below the header.
    std::size_t leading = layout.start - std::min(layout.start, header);
    if (leading == 1) notes.push_back("1 byte precedes the archive");
    if (leading > 1) notes.push_back(std::to_string(leading) + " bytes precede the archive");

    std::vector<std::string_view> names;
    for (const ZipRecord& record : layout.records) names.push_back(record.entry.name);
    // Sorting the views brings equal names together, so each pass of the loop below handles one
    // run. For a, b, b the run of b has length 2 and gives one note, however many duplicates there
    // are.
    std::sort(names.begin(), names.end());
    for (auto at = names.begin(); at != names.end();) {
        auto next = std::upper_bound(at, names.end(), *at);
        if (next - at > 1) {
            notes.push_back(std::to_string(next - at) + " entries are named " + std::string(*at) +
                            ": the first one is read");
        }
        at = next;
    }
    for (const ZipRecord& record : layout.records) {
        if (record.entry.unsafe_name) {
            notes.push_back("Entry " + record.entry.name + " is not a safe path: it is listed, never written as a file");
        }
    }
    return notes;
}

// Every regular file below `root`, by relative path. Symbolic links are not followed, so nothing
// outside the folder is listed.
bool ListFolder(const std::filesystem::path& root, ArchiveData& state, ArchiveError* error) {
    std::error_code code;
    // Folders the user may not enter are skipped and do not fail the whole listing.
    std::filesystem::recursive_directory_iterator walk(root, std::filesystem::directory_options::skip_permission_denied,
                                                       code);
    if (code) return Fail(error, SystemReason(code));
    std::size_t links = 0;
    for (auto end = std::filesystem::recursive_directory_iterator(); walk != end; walk.increment(code)) {
        if (code) return Fail(error, SystemReason(code));
        // Looks at the link itself. A plain status call would follow it and report the target's
        // type.
        std::filesystem::file_status status = walk->symlink_status(code);
        if (code) return Fail(error, SystemReason(code));
        if (std::filesystem::is_symlink(status)) {
            ++links;
            continue;
        }
        // Directories are dropped here, though the walk still descends into them, so a folder
        // archive has no directory entries.
        if (!std::filesystem::is_regular_file(status)) continue;
        ArchiveEntry entry;
        entry.name = walk->path().lexically_relative(root).generic_string();
        entry.size = walk->file_size(code);
        if (code) return Fail(error, SystemReason(code));
        // With equal sizes and the default method 0, a folder's entry passes the method and ratio
        // checks in CheckReadable.
        entry.compressed_size = entry.size;
        state.entries.push_back(std::move(entry));
    }
    // A failed increment turns the iterator into the end iterator, which leaves the loop before
    // the check inside it. Without this test a partial listing would pass as complete.
    if (code) return Fail(error, SystemReason(code));
    // The walk's order is unspecified. Sorting makes an entry's index depend on the set of names
    // alone.
    std::sort(state.entries.begin(), state.entries.end(),
              [](const ArchiveEntry& a, const ArchiveEntry& b) { return a.name < b.name; });
    if (links == 1) state.notes.push_back("1 symbolic link was not followed");
    if (links > 1) state.notes.push_back(std::to_string(links) + " symbolic links were not followed");
    return true;
}

// The checks that refuse an entry before any of it is read.
bool CheckReadable(const ArchiveEntry& entry, ArchiveError* error) {
    const std::string& name = entry.name;
    if (entry.directory) return Fail(error, "Entry " + name + " is a folder");
    if (entry.encrypted) return Fail(error, "Entry " + name + " is encrypted");
    if (entry.method != 0 && entry.method != 8) {
        return Fail(error, "Entry " + name + " uses compression method " + std::to_string(entry.method) +
                               ", which cannot be read");
    }
    // Tests the declared size, so an oversized entry is refused before memory is set aside for it.
    if (entry.size > kMaxEntrySize) {
        return Fail(error, "Entry " + name + " declares " + std::to_string(entry.size) +
                               " bytes, more than the 256 MiB a class may have");
    }
    // Dividing the size avoids the overflow that multiplying the compressed size could cause, and
    // a compressed size of 0 needs no special case. An entry declaring 2,097,152 bytes gives
    // 20,971, so 20,000 compressed bytes are refused and 20,971 are accepted.
    if (entry.size > kRatioCheckFrom && entry.size / kMaxCompressionRatio > entry.compressed_size) {
        return Fail(error, "Entry " + name + " declares " + std::to_string(entry.size) + " bytes from " +
                               std::to_string(entry.compressed_size) + ": a ratio that marks a zip bomb");
    }
    return true;
}

std::optional<std::vector<std::uint8_t>> ReadZipEntry(const ArchiveData& state, std::size_t index,
                                                      ArchiveError* error) {
    // Entries and layout records share their indexes, because OpenBytes copies them in order.
    const ZipRecord& record = state.layout.records[index];
    const ArchiveEntry& entry = record.entry;
    // subspan checks no bounds, so the record's offset and compressed size must lie within the
    // bytes held.
    auto data = std::span(state.bytes).subspan(record.data_offset, static_cast<std::size_t>(entry.compressed_size));
    std::optional<std::vector<std::uint8_t>> contents;
    if (entry.method == 0) {
        // Stored data is the content itself, so two differing sizes mean the record contradicts
        // itself.
        if (entry.compressed_size != entry.size) {
            Fail(error, "Entry " + entry.name + " is stored with " + std::to_string(entry.compressed_size) +
                            " bytes, not the declared " + std::to_string(entry.size));
            return std::nullopt;
        }
        contents.emplace(data.begin(), data.end());
    } else {
        std::string reason;
        contents = InflateExactly(data, entry.size, &reason);
        if (!contents) {
            Fail(error, "Entry " + entry.name + ": " + reason);
            return std::nullopt;
        }
    }
    // Computed over the uncompressed contents, for stored and deflated entries alike. An empty
    // entry has CRC 0.
    if (Crc32(*contents) != entry.crc) {
        Fail(error, "CRC mismatch in " + entry.name);
        return std::nullopt;
    }
    return contents;
}

std::optional<std::vector<std::uint8_t>> ReadFolderEntry(const ArchiveData& state, std::size_t index,
                                                         ArchiveError* error) {
    std::filesystem::path file = state.path / state.entries[index].name;
    std::error_code code;
    // Unlike a zip, a folder is not held in memory, so the file may have changed since it was
    // listed. Not following links means that a file since replaced by a link is refused.
    auto status = std::filesystem::symlink_status(file, code);
    if (code || !std::filesystem::is_regular_file(status)) {
        Fail(error, "File " + state.entries[index].name + " is no longer a regular file");
        return std::nullopt;
    }
    // CheckReadable only saw the size from the listing; the file may have grown since. If the size
    // cannot be told, the read below goes ahead and reports its own failure.
    auto size = std::filesystem::file_size(file, code);
    if (!code && size > kMaxEntrySize) {
        Fail(error, "File " + state.entries[index].name + " has " + std::to_string(size) +
                        " bytes, more than the 256 MiB a class may have");
        return std::nullopt;
    }
    FileReadFailure failure;
    auto bytes = ReadWholeFile(file, nullptr, &failure);
    if (!bytes) {
        Fail(error, "Cannot read " + state.entries[index].name + ": " + ReadFailureReason(failure));
    }
    return bytes;
}

}  // namespace

// Takes a finished state: Open and OpenBytes fill it while it is still mutable, and from here on
// it is const.
Archive::Archive(std::shared_ptr<const State> state) : state_(std::move(state)) {}

std::optional<Archive> Archive::Open(const std::filesystem::path& path, ArchiveError* error) {
    std::error_code code;
    // Follows links, so a link to a folder opens as that folder, although links found inside it
    // are skipped.
    auto status = std::filesystem::status(path, code);
    if (code) return Fail(error, SystemReason(code)), std::nullopt;
    if (std::filesystem::is_directory(status)) {
        auto state = std::make_shared<State>();
        state->kind = ArchiveKind::kFolder;
        state->path = path;
        if (!ListFolder(path, *state, error)) return std::nullopt;
        return Archive(std::move(state));
    }
    FileReadFailure failure;
    auto bytes = ReadWholeFile(path, nullptr, &failure);
    if (!bytes) {
        Fail(error, ReadFailureReason(failure));
        return std::nullopt;
    }
    return OpenBytes(std::move(*bytes), path, error);
}

std::optional<Archive> Archive::OpenBytes(std::vector<std::uint8_t> bytes, const std::filesystem::path& path,
                                          ArchiveError* error) {
    auto state = std::make_shared<State>();
    state->path = path;
    state->bytes = std::move(bytes);
    std::size_t header = 0;
    // Must be settled before the layout is read, since the header's length is passed on as the
    // base of the zip's offsets. A plain zip passes 0.
    if (IsJmod(state->bytes)) {
        state->kind = ArchiveKind::kJmod;
        header = sizeof kJmodHeader;
    }
    std::string reason;
    auto layout = ReadZipLayout(state->bytes, header, &reason);
    if (!layout) return Fail(error, reason), std::nullopt;
    state->layout = std::move(*layout);
    state->notes = ZipNotes(state->layout, header);
    for (const ZipRecord& record : state->layout.records) state->entries.push_back(record.entry);
    return Archive(std::move(state));
}

ArchiveKind Archive::Kind() const { return state_->kind; }
const std::filesystem::path& Archive::Path() const { return state_->path; }
const std::vector<ArchiveEntry>& Archive::Entries() const { return state_->entries; }
const std::vector<std::string>& Archive::Notes() const { return state_->notes; }

std::optional<std::size_t> Archive::Find(std::string_view name) const {
    const auto& entries = state_->entries;
    // A linear search from the front, so among duplicate names the lowest index wins, as the note
    // about duplicates says.
    auto found = std::find_if(entries.begin(), entries.end(), [&](const ArchiveEntry& entry) { return entry.name == name; });
    if (found == entries.end()) return std::nullopt;
    return static_cast<std::size_t>(found - entries.begin());
}

std::optional<std::vector<std::uint8_t>> Archive::Read(std::size_t index, ArchiveError* error) const {
    // The bounds test must come first, because the checks after it index the entry list directly.
    if (index >= state_->entries.size()) return Fail(error, "No such entry"), std::nullopt;
    if (!CheckReadable(state_->entries[index], error)) return std::nullopt;
    if (state_->kind == ArchiveKind::kFolder) return ReadFolderEntry(*state_, index, error);
    return ReadZipEntry(*state_, index, error);
}

}  // namespace vel
