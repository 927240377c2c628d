#pragma once
// A ClassHierarchy for the tests: the classes of folders and jars (the test's own classes, the
// JDK's classes extracted from its module image, library jars) chained as a class path chains them,
// the first source that has a class winning.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "verify/class_path.h"

namespace vel::test {

class ArchiveHierarchy : public ClassHierarchy {
public:
    // Folders of classes (package folders below them) or jars; a source that does not open holds no
    // class (the test then finds its classes unknown).
    explicit ArchiveHierarchy(const std::vector<std::filesystem::path>& sources);

    std::optional<ClassSummary> Find(std::string_view name) const override;

private:
    ClassChain chain_;
};

// The folders of the JDK's classes of `modules` extracted below `dir` (one folder per module).
std::vector<std::filesystem::path> ExtractJdkModules(const std::filesystem::path& dir,
                                                     const std::vector<std::string>& modules, std::string* error);

}  // namespace vel::test
