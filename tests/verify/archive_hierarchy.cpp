#include "archive_hierarchy.h"

#include "java_build.h"
#include "verify/class_summary.h"

namespace vel::test {

ArchiveHierarchy::ArchiveHierarchy(const std::vector<std::filesystem::path>& sources) {
    for (const auto& source : sources) {
        ArchiveError error;
        if (auto archive = Archive::Open(source, &error)) archives_.push_back(std::move(*archive));
    }
}

std::optional<ClassSummary> ArchiveHierarchy::Find(std::string_view name) const {
    std::lock_guard lock(mutex_);
    if (auto found = cache_.find(name); found != cache_.end()) return found->second;
    std::optional<ClassSummary> summary;
    const std::string entry = std::string(name) + ".class";
    for (const Archive& archive : archives_) {
        auto index = archive.Find(entry);
        if (!index) continue;
        ArchiveError error;
        if (auto bytes = archive.Read(*index, &error)) summary = ReadClassSummary(*bytes);
        if (summary) break;
    }
    cache_.emplace(std::string(name), summary);
    return summary;
}

std::vector<std::filesystem::path> ExtractJdkModules(const std::filesystem::path& dir,
                                                     const std::vector<std::string>& modules, std::string* error) {
    std::string pattern = "regex:/(";
    for (std::size_t i = 0; i < modules.size(); ++i) pattern += (i ? "|" : "") + modules[i];
    pattern += ")/.*";
    JdkExtract extract = ExtractJdkClasses(dir, pattern);
    if (!extract.error.empty() || !extract.skip_reason.empty()) {
        *error = extract.error + extract.skip_reason;
        return {};
    }
    std::vector<std::filesystem::path> folders;
    for (const auto& module : modules) folders.push_back(dir / module);
    return folders;
}

}  // namespace vel::test
