#pragma once
// Java archives (.jar, .zip, .war, .ear, .jmod) and folders of classes as one list of entries:
// listing them, reading an entry with every check a hostile archive calls for, and writing the
// whole back so that what was not changed keeps its bytes.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

// What a workspace was opened from, told by the contents, not the file's extension.
enum class ArchiveKind {
    kZip,     // a zip file: .jar, .zip, .war, .ear, also with data in front (a launcher script)
    kJmod,    // a zip behind the 4-byte "JM" header of the JDK's module files
    kFolder,  // a folder: every regular file below it, found recursively
};

// One entry as the archive lists it (the central directory's order; a folder's entries sorted by
// path).
struct ArchiveEntry {
    std::string name;  // the stored name's bytes, '/'-separated (a folder's: relative, generic form)
    std::uint64_t size = 0;             // the declared uncompressed size
    std::uint64_t compressed_size = 0;  // a folder's: the file size
    std::uint16_t method = 0;           // 0 stored, 8 deflated; others are listed but not read
    std::uint32_t crc = 0;              // a folder's: 0 (not computed)
    bool encrypted = false;
    bool directory = false;    // a name that ends in '/'
    bool unsafe_name = false;  // absolute, or with a ".." part: listed, never used as a path
};

// Why an archive, an entry or a write failed: a sentence for the user without a final period
// ("Entry x/Y.class is encrypted", "CRC mismatch in x/Y.class", "No space left on device").
struct ArchiveError {
    std::string reason;
};

// Entries above this size are refused before they are inflated (the largest class we load).
inline constexpr std::uint64_t kMaxEntrySize = 256ull * 1024 * 1024;
// An entry that declares more than this many times its compressed size is refused as a zip bomb,
// once it declares more than kRatioCheckFrom bytes (small entries of one repeated byte are common
// and harmless). Deflate itself cannot pass about 1,032 to 1.
inline constexpr std::uint64_t kMaxCompressionRatio = 100;
inline constexpr std::uint64_t kRatioCheckFrom = 1024 * 1024;

struct ArchiveChanges;

// An opened archive or folder. A zip's bytes are held in memory while it is open, so that the
// file may change on disk without changing what is shown or what is copied on save. Copies share
// those bytes, and every const member may be called from several threads at once.
class Archive {
public:
    // Opens the zip, jmod or folder at `path`; none, with the reason in `error`, when it is none of
    // them or its structure cannot be read (never a crash, whatever the bytes).
    static std::optional<Archive> Open(const std::filesystem::path& path, ArchiveError* error);
    // The zip or jmod whose file holds `bytes`; `path` only names it (and is where a save goes).
    static std::optional<Archive> OpenBytes(std::vector<std::uint8_t> bytes, const std::filesystem::path& path,
                                            ArchiveError* error);

    ArchiveKind Kind() const;
    const std::filesystem::path& Path() const;
    const std::vector<ArchiveEntry>& Entries() const;
    // Facts about the archive that do not stop it opening, each a sentence without a final
    // period: leading data ("12 bytes precede the archive"), duplicate names, names that are not
    // safe paths.
    const std::vector<std::string>& Notes() const;

    // The first entry named `name` (exact bytes).
    std::optional<std::size_t> Find(std::string_view name) const;

    // The entry's contents, checked: refused, with the reason, when it is a directory, encrypted,
    // of another method than stored or deflated, declared above kMaxEntrySize, compressed at a
    // ratio that marks a zip bomb, inflates to another size than declared, or has another CRC
    // than declared. Nothing is inflated past the declared size.
    std::optional<std::vector<std::uint8_t>> Read(std::size_t index, ArchiveError* error) const;

private:
    struct State;
    friend bool WriteArchive(const Archive& archive, const ArchiveChanges& changes,
                             const std::filesystem::path& target, ArchiveError* error);
    explicit Archive(std::shared_ptr<const State> state);
    std::shared_ptr<const State> state_;
};

// What a save changes: new contents for some entries and entries left out (a removed signature).
struct ArchiveChanges {
    std::map<std::size_t, std::vector<std::uint8_t>> contents;  // by entry index
    std::set<std::size_t> removed;                              // by entry index
};

// Writes `archive` with `changes` to `target`: the archive's own path (save) or a new one (save
// as). A zip is written whole to a temporary file beside the target and renamed over it (the
// target's mode kept; nothing changed on failure). Every entry that was not changed is copied
// raw: its local header, data and data descriptor, and its central record, with only the offsets
// moved; so name, order, compressed bytes, method, CRC, times, extra fields and comment stay. A
// changed entry keeps its place, name, times, extra fields and comment, and its method (deflated
// again when it was deflated); its CRC and sizes go in its local header, so one that had a data
// descriptor is written without it. A change of an entry that cannot be read (encrypted, another
// method) is refused. Leading data, the archive comment and a jmod's header stay; offsets keep
// counting from where they counted (the file's start or the zip's).
// A folder writes each changed file in place (staged, then renamed) and removes removed files;
// a new folder target gets every entry. A zip's entries with unsafe names are copied raw inside
// the new zip like any other and never become paths; saving a zip as a folder is not offered.
bool WriteArchive(const Archive& archive, const ArchiveChanges& changes, const std::filesystem::path& target,
                  ArchiveError* error);

}  // namespace vel
