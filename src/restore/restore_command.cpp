#include "restore/restore_command.h"

#include "base/file_io.h"
#include "base/paths.h"
#include "base/text_convert.h"
#include "model/class_file.h"
#include "restore/line_numbers.h"
#include "restore/local_variables.h"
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

// The process exit codes of the three ends of a run.
constexpr int kExitRestored = 0;
constexpr int kExitFailed = 1;
constexpr int kExitPartlyRestored = 2;

int Restore(const std::optional<std::filesystem::path>& path, CLogger& console) {
    CLogDummy silent;
    CClassFile klass(&silent);
    // The name as it was given: a terminal shows its bytes as it shows them in a listing.
    std::string shown = path ? path->native() : "unknown file";
    console.Log(kLogFailure, "Restoring Debug Info for: %s...\n", shown.c_str());

    auto absolute = path ? AbsolutePath(*path) : std::nullopt;
    // As in the window: a disk image named by mistake is not read whole into memory.
    std::optional<std::uintmax_t> size = absolute ? FileSize(*absolute) : std::nullopt;
    if (size && *size > kMaxClassFileSize) {
        console.Log(kLogFailure, "Can't load requested file: %s\n", shown.c_str());
        console.Log(kLogFailure, "File is too large to be a .class file (more than 256 MiB).\n");
        return kExitFailed;
    }
    if (!absolute || !klass.Load(*absolute)) {
        console.Log(kLogFailure, "Can't load requested file: %s\n", shown.c_str());
        if (klass.LastLoadError()) console.Log(kLogFailure, "%s\n", LoadErrorReason(*klass.LastLoadError()).c_str());
        return kExitFailed;
    }
    // The class is saved without them, as the JVM loads it: the line says what is left out.
    if (klass.TrailingByteCount() != 0) console.Log(kLogFailure, "%s\n", TrailingBytesNote(klass.TrailingByteCount()).c_str());
    auto output = DisassemblyPathFor(klass.FileName());
    if (!output) {
        console.Log(kLogFailure, "Fatal Error: Memory allocation failure");
        return kExitFailed;
    }
    // A class whose own name ends in ".vel" would be overwritten by its listing, and the listing
    // then by the saved class: neither would survive, yet the run would look successful.
    if (IsSameFile(*output, klass.FileName())) {
        console.Log(kLogFailure, "The disassembled output file is the input class file.\n");
        return kExitFailed;
    }
    RestoreResult lines = RestoreLineNumbers(klass, *output, &silent, &console);
    if (lines == RestoreResult::kFailed) {
        console.Log(kLogFailure, "Failed to restore Line Numbers. Aborting.\n");
        return kExitFailed;
    }
    RestoreResult variables = RestoreLocalVariables(&console, klass, &silent);
    if (variables == RestoreResult::kFailed) {
        console.Log(kLogFailure, "Failed to restore Local Variables. Aborting.\n");
        return kExitFailed;
    }
    if (!klass.Save(klass.FileName())) {
        console.Log(kLogFailure, "Can't save output class file.\n");
        return kExitFailed;
    }
    if (lines == RestoreResult::kPartial || variables == RestoreResult::kPartial) {
        console.Log(kLogFailure, "Debug Info partly restored: see the messages above.\n");
        return kExitPartlyRestored;
    }
    console.Log(kLogFailure, "Debug Info restored successfully.\n");
    return kExitRestored;
}

}  // namespace

int RunRestoreFromCommandLine(const std::optional<std::filesystem::path>& path) {
    CLogConsole console;
    return Restore(path, console);
}

}  // namespace vel
