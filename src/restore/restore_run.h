#pragma once
// Restoring debug information into the open class from the window: the halves the user chose,
// reported line by line to a message logger. The window's run works on a copy of the class, whose
// result then replaces the open class in one step; the user saves it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/logger.h"
#include "model/class_file.h"
#include "restore/restore_result.h"

namespace vel {

// What the user chose when the run started; copied from the window before the run, so the run
// reads no window.
struct RestoreChoice {
    std::filesystem::path output_path;  // the ".vel" file
    bool line_numbers = true;
    bool local_variables = true;
};

// How each half ended; none for a half that was not chosen.
struct RestoreRunResult {
    std::optional<RestoreResult> line_numbers;
    std::optional<RestoreResult> local_variables;
};

// Runs the chosen halves on `klass`, line numbers first; the local variables run whatever the line
// numbers gave. Line numbers fail, changing nothing, when the output path is empty or names the
// class file itself (the listing would overwrite the class on disk). New model objects get
// `object_logger`; every message goes to `messages` at level 1.
RestoreRunResult RunRestore(CClassFile& klass, const RestoreChoice& choice, CLogger* object_logger,
                            CLogger* messages);

// A run on a copy of a class: its bytes as written, loaded here under `file_name` (which the run
// names the listing after and refuses as output).
struct RestoredCopy {
    RestoreRunResult result;
    // The restored class as written; none when no chosen half succeeded (the copy is then as it
    // was), or when the copy could not be loaded or the result not written (said in `messages`).
    std::optional<std::vector<std::uint8_t>> bytes;
};

RestoredCopy RunRestoreOnCopy(std::span<const std::uint8_t> bytes, const std::filesystem::path& file_name,
                              const RestoreChoice& choice, CLogger* object_logger, CLogger* messages);

// Loads the restored bytes into `klass` in place of what it holds, keeping the file it came from
// and the count of bytes that followed it there; false (the class unusable) when they do not load.
bool LoadRestoredBytes(CClassFile& klass, std::span<const std::uint8_t> bytes);

// Whether `output_path` names the file `class_path` (the same file through another spelling or a
// link included).
bool IsSameFile(const std::filesystem::path& output_path, const std::filesystem::path& class_path);

}  // namespace vel
