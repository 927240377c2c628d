#include "restore/restore_run.h"

#include <filesystem>
#include <system_error>

#include "base/paths.h"
#include "base/text_convert.h"
#include "restore/line_numbers.h"
#include "restore/local_variables.h"

namespace vel {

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

RestoreResult RunLineNumbers(CClassFile& klass, const std::filesystem::path& output_path, CLogger* object_logger,
                             CLogger* messages) {
    if (output_path.empty()) return RestoreResult::kFailed;
    if (IsSameFile(output_path, klass.FileName())) {
        messages->Error("The disassembled output file %s is the input class file.\n",
                        Utf16ToUtf8(DisplayPath(output_path)).value_or("").c_str());
        return RestoreResult::kFailed;
    }
    return RestoreLineNumbers(klass, output_path, object_logger, messages);
}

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

}  // namespace vel
