#pragma once
// A ClassHierarchy for the tests: the classes of folders and jars (the test's own classes, the
// JDK's classes extracted from its module image, library jars), the first source that has a class
// wins.

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "verify/class_hierarchy.h"

namespace vel::test {

class ArchiveHierarchy : public ClassHierarchy {
public:
    // Folders of classes (package folders below them) or jars; a source that does not open is left
    // out (the test then finds its classes unknown).
    explicit ArchiveHierarchy(const std::vector<std::filesystem::path>& sources);

    std::optional<ClassSummary> Find(std::string_view name) const override;

private:
    std::vector<Archive> archives_;
    mutable std::mutex mutex_;
    mutable std::map<std::string, std::optional<ClassSummary>, std::less<>> cache_;
};

// The folders of the JDK's classes of `modules` extracted below `dir` (one folder per module).
std::vector<std::filesystem::path> ExtractJdkModules(const std::filesystem::path& dir,
                                                     const std::vector<std::string>& modules, std::string* error);

}  // namespace vel::test
