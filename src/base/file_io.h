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

// Writes `bytes` to a new temporary file in the target's folder and renames it over the target, so
// the target is either replaced whole or left untouched. An existing target keeps its permissions;
// a symbolic link is followed. Logs "Cannot create %s file.\n" or "Cannot write %s file.\n"
// (level 1) on failure and removes the temporary file.
bool ReplaceFileContents(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, CLogger* logger);

}  // namespace vel
