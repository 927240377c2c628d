#pragma once
// Asking before long work whether its result may replace a file at all.

#include <filesystem>

#include "base/file_io.h"

namespace vel {

// Whether StagedFile would replace the existing file at `path` (a link followed): false, with the
// reason, for a file whose owner has no write permission ("File is read-only") or that this
// process may not write; true also when there is no file.
bool MayReplaceFile(const std::filesystem::path& path, FileWriteFailure* failure = nullptr);

}  // namespace vel
