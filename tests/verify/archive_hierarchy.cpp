/*
 * Chains the given folders and jars into one class lookup, and turns a list of JDK module names
 * into folders such a lookup can take as sources. Sources are asked in the order given.
 */
#include "archive_hierarchy.h"

#include "java_build.h"
#include "verify/archive_classes.h"

namespace vel::test {

ArchiveHierarchy::ArchiveHierarchy(const std::vector<std::filesystem::path>& sources) {
    for (const auto& source : sources) chain_.Add(std::make_shared<ArchiveClasses>(source, ClassLayout::kClassPath));
}

std::optional<ClassSummary> ArchiveHierarchy::Find(std::string_view name) const { return chain_.Find(name); }

std::vector<std::filesystem::path> ExtractJdkModules(const std::filesystem::path& dir,
                                                     const std::vector<std::string>& modules, std::string* error) {
    // For modules java.base and java.sql the pattern becomes "regex:/(java.base|java.sql)/.*".
    std::string pattern = "regex:/(";
    for (std::size_t i = 0; i < modules.size(); ++i) pattern += (i ? "|" : "") + modules[i];
    pattern += ")/.*";
    JdkExtract extract = ExtractJdkClasses(dir, pattern);
    // A skip counts as a failure here: its reason reaches `error`, which success leaves untouched.
    if (!extract.error.empty() || !extract.skip_reason.empty()) {
        *error = extract.error + extract.skip_reason;
        return {};
    }
    std::vector<std::filesystem::path> folders;
    for (const auto& module : modules) folders.push_back(dir / module);
    return folders;
}

}  // namespace vel::test
