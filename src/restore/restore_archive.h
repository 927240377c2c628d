#pragma once
// Restoring debug information in every class of an archive or a folder without a window:
// `vellmora /rdi app.jar`.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "archive/archive.h"
#include "base/logger.h"

namespace vel {

// Restores line numbers and local variables in every class entry (a name ending in ".class") of
// `archive`, spread over `threads` threads, and writes the archive back in one step through
// WriteArchive (entries that were not restored keep their bytes). The listings go into the folder
// beside the archive named like it with ".vel" (app.jar -> app.vel), each at the path of its
// class's package (app.vel/com/x/Y.vel; a class of META-INF/versions/N/ under
// app.vel/META-INF/versions/N/), and each class's SourceFile names its listing, so a debugger
// given app.vel as its source path finds them. A class that cannot be restored is left as it was
// and named with the reason; a signed jar loses its signature, said in a line that names it.
// `shown` is the archive as the user named it, used in every line ("app.jar!com/x/Y.class").
// Lines go to `console` as for one class, ending with one summary line. Returns the exit code of
// RunRestoreFromCommandLine: 0 every class restored, 2 some only partly or not at all, 1 nothing
// written.
int RestoreArchive(const Archive& archive, std::string_view shown, CLogger& console, unsigned threads);

// The folder of the listings of the archive or folder at `path`: beside it, named like it with
// ".vel" in place of its extension; none when the path names no file (the root).
std::optional<std::filesystem::path> ListingFolderFor(const std::filesystem::path& path);

// Where the listing of a class goes inside the listing folder: its package path and its own name
// with ".vel" ("com/x/Y$Inner" -> "com/x/Y$Inner.vel"), below "META-INF/versions/N/" for an entry
// of a multi-release version; none for a class name that is no safe relative path (empty parts,
// "." or "..", a zero byte).
std::optional<std::filesystem::path> ListingPathFor(std::string_view class_name, std::string_view entry_name);

}  // namespace vel
