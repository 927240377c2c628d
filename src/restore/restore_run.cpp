/*
 * Runs the chosen halves of a restoration on a class model and turns each outcome into messages.
 * RunRestoreOnCopy parses the given bytes into a model of its own, runs RunRestore on it and hands
 * back serialized bytes. LoadRestoredBytes is the second step, which puts such bytes into the
 * caller's class. The two halves share only the model and the loggers, so a failed line number
 * half does not keep the local variables from running.
 */
#include "restore/restore_run.h"

#include <filesystem>
#include <system_error>

#include "base/paths.h"
#include "base/text_convert.h"
#include "restore/line_numbers.h"
#include "restore/local_variables.h"

namespace vel {

// Asks the file system for identity first, which sees through links and other spellings. That
// needs files that exist, so a listing not yet written falls through to the comparison of resolved
// paths.
bool IsSameFile(const std::filesystem::path& output, const std::filesystem::path& klass) {
    if (output.empty() || klass.empty()) return false;
    std::error_code error;
    if (std::filesystem::equivalent(output, klass, error)) return true;
    // A file that does not exist (yet) is compared by its spelled-out absolute path.
    std::error_code output_error, class_error;
    auto output_full = std::filesystem::weakly_canonical(output, output_error);
    auto class_full = std::filesystem::weakly_canonical(klass, class_error);
    return !output_error && !class_error && output_full == class_full;
}

namespace {

// Every refusal here comes before RestoreLineNumbers is called, so the class model is still
// unchanged when one of them returns kFailed.
RestoreResult RunLineNumbers(CClassFile& klass, const std::filesystem::path& output_path, CLogger* object_logger,
                             CLogger* messages) {
    if (output_path.empty()) return RestoreResult::kFailed;
    if (IsSameFile(output_path, klass.FileName())) {
        messages->Error("The disassembled output file %s is the input class file.\n",
                        Utf16ToUtf8(DisplayPath(output_path)).value_or("").c_str());
        return RestoreResult::kFailed;
    }
    // A workspace's class has its listing in the listing folder beside the archive, at its
    // package's path, which the first run makes.
    std::error_code folder_error;
    // A bare file name has an empty parent path and needs no folder. A folder that is already
    // there is no error, so repeated runs pass.
    if (const auto folder = output_path.parent_path(); !folder.empty()) std::filesystem::create_directories(folder, folder_error);
    if (folder_error) {
        messages->Error("Can't make the folder %s: %s.\n",
                        Utf16ToUtf8(DisplayPath(output_path.parent_path())).value_or("").c_str(),
                        folder_error.message().c_str());
        return RestoreResult::kFailed;
    }
    return RestoreLineNumbers(klass, output_path, object_logger, messages);
}

// The switch has no default: a new RestoreResult value prints nothing until it gets a case here.
void LogOutcome(CLogger* messages, RestoreResult result, const char* half) {
    switch (result) {
        case RestoreResult::kComplete: messages->Log(kLogFailure, "%s restored successfully.\n", half); break;
        case RestoreResult::kPartial:
            messages->Log(kLogFailure, "%s partly restored: see the messages above.\n", half);
            break;
        case RestoreResult::kFailed: messages->Error("Failed to restore %s.\n", half); break;
    }
}

}  // namespace

RestoreRunResult RunRestore(CClassFile& klass, const RestoreChoice& choice, CLogger* object_logger,
                            CLogger* messages) {
    RestoreRunResult result;
    if (choice.line_numbers) {
        messages->Log(kLogFailure, "Restoring Line Numbers...\n");
        messages->Log(kLogFailure, "\n");
        result.line_numbers = RunLineNumbers(klass, choice.output_path, object_logger, messages);
        LogOutcome(messages, *result.line_numbers, "Line Numbers");
        messages->Log(kLogFailure, "\n");
    }
    if (choice.local_variables) {
        messages->Log(kLogFailure, "Restoring Local Variables...\n");
        messages->Log(kLogFailure, "\n");
        result.local_variables = RestoreLocalVariables(messages, klass, object_logger);
        LogOutcome(messages, *result.local_variables, "Local Variables");
    }
    return result;
}

RestoredCopy RunRestoreOnCopy(std::span<const std::uint8_t> bytes, const std::filesystem::path& file_name,
                              const RestoreChoice& choice, CLogger* object_logger, CLogger* messages) {
    RestoredCopy restored;
    CClassFile copy(object_logger);
    if (!copy.LoadFromBytes(bytes, file_name)) {
        messages->Error("The class could not be copied for the run.\n");
        return restored;
    }
    restored.result = RunRestore(copy, choice, object_logger, messages);
    // A partial half counts as success, and a half that was not chosen (none) does not. With line
    // numbers kFailed and local variables kPartial the copy is still written.
    const auto succeeded = [](const std::optional<RestoreResult>& half) {
        return half && *half != RestoreResult::kFailed;
    };
    if (!succeeded(restored.result.line_numbers) && !succeeded(restored.result.local_variables)) return restored;
    restored.bytes = copy.Serialize();
    // The result fields keep saying that the halves succeeded even when writing fails, so a caller
    // has to test `bytes` before replacing its class.
    if (!restored.bytes) messages->Error("The restored class could not be written.\n");
    return restored;
}

bool LoadRestoredBytes(CClassFile& klass, std::span<const std::uint8_t> bytes) {
    // Name and trailing count are read before the load replaces what the model holds. The name is
    // a copy, so the load is not handed a reference into the object it is refilling.
    const std::filesystem::path file_name = klass.FileName();
    const std::uint64_t trailing = klass.TrailingByteCount();
    if (!klass.LoadFromBytes(bytes, file_name)) return false;
    klass.SetTrailingByteCount(trailing);
    return true;
}

}  // namespace vel
