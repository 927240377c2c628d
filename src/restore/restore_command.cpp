#include "restore/restore_command.h"

#include <array>
#include <fstream>
#include <string_view>
#include <system_error>

#include "archive/archive.h"

#include "base/file_io.h"
#include "base/paths.h"
#include "base/text_convert.h"
#include "model/class_file.h"
#include "restore/line_numbers.h"
#include "restore/local_variables.h"
#include "restore/restore_archive.h"
#include "restore/restore_run.h"

namespace vel {

std::optional<std::filesystem::path> DisassemblyPathFor(const std::filesystem::path& class_file) {
    const std::string& class_path = class_file.native();
    auto slash = class_path.find_last_of('/');
    std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
    if (name_start >= class_path.size()) return std::nullopt;
    auto dot = class_path.find_last_of('.');
    // A dot that opens the name (a hidden file) starts no extension.
    std::size_t name_end = dot != std::string::npos && dot > name_start ? dot : class_path.size();
    return std::filesystem::path(class_path.substr(0, name_end) + ".vel");
}

namespace {

int Restore(const std::filesystem::path& path, CLogger& console) {
    CLogDummy silent;
    CClassFile klass(&silent);
    // Names as they were given: a terminal shows their bytes as it shows them in a listing.
    const std::string& shown = path.native();
    console.Log(kLogFailure, "Restoring Debug Info for: %s...\n", shown.c_str());

    auto absolute = AbsolutePath(path);
    // As in the window: a disk image named by mistake is not read whole into memory.
    std::optional<std::uintmax_t> size = absolute ? FileSize(*absolute) : std::nullopt;
    if (size && *size > kMaxClassFileSize) {
        console.Error("Can't load requested file: %s\n", shown.c_str());
        console.Error("File is too large to be a .class file (more than 256 MiB).\n");
        return kExitFailed;
    }
    if (!absolute || !klass.Load(*absolute)) {
        console.Error("Can't load requested file: %s\n", shown.c_str());
        if (klass.LastLoadError()) console.Error("%s\n", LoadErrorReason(*klass.LastLoadError()).c_str());
        return kExitFailed;
    }
    // The class is saved without them, as the JVM loads it: the line says what is left out.
    if (klass.TrailingByteCount() != 0) console.Log(kLogFailure, "%s\n", TrailingBytesNote(klass.TrailingByteCount()).c_str());
    const std::string& class_path = klass.FileName().native();
    auto output = DisassemblyPathFor(klass.FileName());
    if (!output) {
        console.Error("Can't make a disassembly file name from %s.\n", class_path.c_str());
        return kExitFailed;
    }
    // A class whose own name ends in ".vel" would be overwritten by its listing, and the listing
    // then by the saved class: neither would survive, yet the run would look successful.
    if (IsSameFile(*output, klass.FileName())) {
        console.Error("The disassembled output file %s is the input class file.\n", output->c_str());
        return kExitFailed;
    }
    std::optional<StagedFile> listing;
    RestoreResult lines = RestoreLineNumbers(klass, *output, &silent, &console, &listing);
    if (lines == RestoreResult::kFailed) {
        console.Error("Failed to restore Line Numbers. Aborting.\n");
        return kExitFailed;
    }
    RestoreResult variables = RestoreLocalVariables(&console, klass, &silent);
    if (variables == RestoreResult::kFailed) {
        console.Error("Failed to restore Local Variables. Aborting.\n");
        return kExitFailed;
    }
    // Nothing is in place yet: the class is written beside its file first, and only when that
    // worked do the listing and the class take their places.
    std::optional<StagedFile> saved = klass.StageSave(klass.FileName());
    FileWriteFailure failure;
    if (!saved) {
        console.Error("Can't save output class file %s: %s.\n", class_path.c_str(), klass.LastSaveError().c_str());
        return kExitFailed;
    }
    if (!listing->Commit(&failure)) {
        console.Error("Can't write disassembly file %s: %s.\n", output->c_str(),
                      FileWriteFailureReason(failure).c_str());
        return kExitFailed;
    }
    if (!saved->Commit(&failure)) {
        listing->Revert();  // a failed run writes nothing
        console.Error("Can't save output class file %s: %s.\n", class_path.c_str(),
                      FileWriteFailureReason(failure).c_str());
        return kExitFailed;
    }
    if (lines == RestoreResult::kPartial || variables == RestoreResult::kPartial) {
        console.Log(kLogFailure, "Debug Info partly restored: see the messages above.\n");
        return kExitPartlyRestored;
    }
    console.Log(kLogFailure, "Debug Info restored successfully.\n");
    return kExitRestored;
}

// The archive or folder at `path`, when it is one: a folder, or a file that is no class file and
// opens as an archive. A file that looks like a zip but cannot be opened is reported here (a
// line ending in `failed`); any other file, and every file named ".class" (which the user means
// as one class: a jar of that name is refused as such), is left to the class restoration.
std::optional<Archive> OpenArchive(const std::filesystem::path& path, CLogger& console, bool& failed) {
    std::error_code error;
    const bool folder = std::filesystem::is_directory(path, error);
    std::array<char, 4> start{};
    if (!folder) {
        // Only a regular file is looked into here: opening a named pipe would wait for a writer.
        if (path.extension() == ".class" || !std::filesystem::is_regular_file(path, error)) return std::nullopt;
        std::ifstream file(path, std::ios::binary);
        if (!file.read(start.data(), start.size())) return std::nullopt;  // too short for either
        if (std::string_view(start.data(), 4) == "\xCA\xFE\xBA\xBE") return std::nullopt;
    }
    // Zip and jmod files begin with "PK" and "JM"; other files are looked into for a zip with data
    // in front (a launcher script) only up to the size of a class, so that a disk image named by
    // mistake is not read whole. Any other file is named as what it looks like by the class
    // loader's message.
    const std::string_view magic(start.data(), 2);
    const bool zip_magic = magic == "PK" || magic == "JM";
    if (!folder && !zip_magic && FileSize(path).value_or(0) > kMaxClassFileSize) return std::nullopt;
    ArchiveError reason;
    auto archive = Archive::Open(path, &reason);
    if (!archive && (folder || zip_magic)) {
        console.Log(kLogFailure, "Restoring Debug Info for: %s...\n", path.c_str());
        console.Error("Can't open archive %s: %s.\n", path.c_str(), reason.reason.c_str());
        failed = true;
    }
    return archive;
}

}  // namespace

int RunRestoreFromCommandLine(const std::filesystem::path& path, unsigned threads) {
    CLogConsole console;
    bool failed = false;
    if (auto archive = OpenArchive(path, console, failed)) return RestoreArchive(*archive, path.native(), console, threads);
    if (failed) return kExitFailed;
    return Restore(path, console);
}

}  // namespace vel
