#pragma once
// Whole-file reading, writing a whole buffer, and safe replacement of a file.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/logger.h"

namespace vel {

// Why ReadWholeFile failed.
struct FileReadFailure {
    enum Kind { kNoPath, kCannotOpen, kOutOfMemory, kCannotRead };
    Kind kind = kNoPath;
    int error_number = 0;    // errno of the call that failed; 0 when the file ended before its size
    std::uint64_t size = 0;  // the size that could not be allocated
};

// The bytes of the file at `path`. Logs "Null fileName.\n", "Cannot open %s file.\n", "Cannot
// allocate %d bytes of memory.\n" or "Cannot read input file.\n" (level 1) and gives none on
// failure, with the reason in `failure` when given; logs "file size: %d\n" (level 5).
std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::filesystem::path& path, CLogger* logger,
                                                       FileReadFailure* failure = nullptr);

// The size of the file at `path`; none when it cannot be had.
std::optional<std::uintmax_t> FileSize(const std::filesystem::path& path);

// Writes every byte to the open descriptor `fd`, going on after partial writes and interruptions.
bool WriteAll(int fd, std::span<const std::uint8_t> bytes);

// Why a file could not be written.
struct FileWriteFailure {
    enum Kind { kNoPath, kReadOnly, kCannotCreate, kCannotWrite, kCannotReplace };
    Kind kind = kNoPath;
    int error_number = 0;  // errno of the call that failed; 0 for kNoPath and kReadOnly
};

// The reason as the end of a message that names the file ("Can't save X: <reason>."), without a
// final period: the system's text of the error ("Permission denied", "No space left on device"),
// "File is read-only" or "No file name was given".
std::string FileWriteFailureReason(const FileWriteFailure& failure);

// What replacing a path that is a symbolic link does.
enum class LinkHandling {
    kFollow,   // the file the link leads to gets the new contents; the link stays
    kReplace,  // the link itself is replaced by the new file; what it led to stays untouched
};

// New contents for a file, written whole to a temporary file in the target's folder and put in
// place by Commit, so that the target is either replaced whole or left as it was. Refused before
// anything is written: a target whose owner has no write permission (a read-only file: even root
// leaves it alone) and a target this process may not write. The new file gets the target's mode
// (and, where the process may, its owner and group); a new target gets the usual mode of a new
// file. The temporary file is removed when the object goes away without Commit.
class StagedFile {
public:
    // none, with the reason in `failure` when given, when the file cannot be written.
    static std::optional<StagedFile> Write(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                                           LinkHandling links, FileWriteFailure* failure = nullptr);

    StagedFile(StagedFile&& other) noexcept;
    StagedFile& operator=(StagedFile&& other) noexcept;
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;
    ~StagedFile();

    // Puts the new file in place of the target; the file it replaced is kept aside until the
    // object goes away, so that Revert can bring it back. False (target unchanged, the temporary
    // removed) when the rename fails.
    bool Commit(FileWriteFailure* failure = nullptr);
    // After a successful Commit: puts back the file that was replaced, or removes the new one when
    // there was none. For a caller whose later step failed and that must leave everything as it was.
    void Revert();

    // The path that is replaced: the given one, or the file its link leads to under kFollow.
    const std::string& target() const { return target_; }

private:
    StagedFile(std::string target, std::string temporary) : target_(std::move(target)), temporary_(std::move(temporary)) {}

    std::string target_;
    std::string temporary_;  // before Commit the new file, after it the replaced one (if any)
    enum class State { kStaged, kCommitted, kDone } state_ = State::kStaged;
    bool replaced_kept_ = false;  // after Commit: the replaced file waits at `temporary_`
    bool target_existed_ = false;
};

// StagedFile::Write and Commit in one step. Logs "Cannot create %s file.\n" or "Cannot write %s
// file.\n" (level 1) on failure, with the reason in `failure` when given.
bool ReplaceFileContents(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, CLogger* logger,
                         FileWriteFailure* failure = nullptr, LinkHandling links = LinkHandling::kFollow);

}  // namespace vel
