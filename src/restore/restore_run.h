#pragma once
// Restoring debug information into the open class from the window: the halves the user chose,
// reported line by line to a message logger. The class stays changed in memory; the user saves it.

#include <filesystem>
#include <optional>
#include <string>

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

// Whether `output_path` names the file `class_path` (the same file through another spelling or a
// link included).
bool IsSameFile(const std::filesystem::path& output_path, const std::filesystem::path& class_path);

}  // namespace vel
