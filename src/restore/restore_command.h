#pragma once
// Restoring debug information without a window: `vellmora /rdi Some.class` (or an archive or a
// folder of classes: restore/restore_archive.h).

#include <filesystem>
#include <optional>
#include <string>

#include "base/ordered_parallel.h"

namespace vel {

// The process exit codes of the three ends of a run.
inline constexpr int kExitRestored = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitPartlyRestored = 2;

// Loads the class, restores line numbers and local variables, and puts the ".vel" listing next to
// it and the class over its input, reporting progress and results on standard output and failures
// on standard error. Both files are written beside their places first and put there only when both
// could be written, so a failure writes neither. Returns the process exit code: 0 after "Debug Info
// restored successfully."; 2 after "Debug Info partly restored: see the messages above." (the class
// is saved, loads as before, and the messages say what is missing); 1 on every failure, nothing
// written (each failure's message names the file and the reason).
// The path keeps the bytes it was given, so a file whose name is no UTF-8 is restored too.
// A folder, or a file that is no class file but an archive (told by its contents), has every class
// in it restored on `threads` threads (RestoreArchive), with the same exit codes.
int RunRestoreFromCommandLine(const std::filesystem::path& path, unsigned threads = CoreCount());

// The class file's path with its extension replaced by ".vel" (a name without an extension gets
// ".vel" appended); none when the path names no file.
std::optional<std::filesystem::path> DisassemblyPathFor(const std::filesystem::path& class_path);

}  // namespace vel
