/*
 * Turns a class path string into opened sources, and answers look-ups from summaries in memory or
 * from a chain of sources. ParseClassPath splits the string, expands each element to files and
 * opens them one by one; a failure becomes a line in problems and the rest still load. The order
 * of the sources matters throughout, as a chain stops at the first one that has the class.
 */
#include "verify/class_path.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "archive/archive.h"
#include "base/paths.h"
#include "verify/archive_classes.h"

namespace vel {

namespace {

namespace fs = std::filesystem;

// The jars a "lib/*" element stands for, in name order; `problems` gets why a folder cannot be
// listed.
std::vector<fs::path> JarsIn(const fs::path& folder, const std::string& element, std::vector<std::string>& problems) {
    std::vector<fs::path> jars;
    std::error_code error;
    // With an error_code a folder that cannot be listed ends the loop instead of throwing, and the
    // jars found until then are still returned.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const fs::path& file = it->path();
        const bool jar = file.extension() == ".jar" || file.extension() == ".JAR";
        if (jar && it->is_regular_file(error)) jars.push_back(file);
    }
    if (error) problems.push_back(element + ": " + error.message());
    // Directory order is unspecified; sorting makes it predictable which jar wins when two hold
    // the same class.
    std::sort(jars.begin(), jars.end());
    return jars;
}

std::vector<fs::path> ElementFiles(const std::string& element, std::vector<std::string>& problems) {
    if (element == "*") return JarsIn(".", element, problems);
    if (element.ends_with("/*")) return JarsIn(element.substr(0, element.size() - 1), element, problems);
    return {fs::path(element)};
}

}  // namespace

ClassesInMemory::ClassesInMemory(std::vector<ClassSummary> classes) {
    for (ClassSummary& summary : classes) {
        // The key is copied out first, because the summary that holds the name is itself moved
        // into the map.
        std::string name = summary.name;
        classes_.emplace(std::move(name), std::move(summary));
    }
}

std::optional<ClassSummary> ClassesInMemory::Find(std::string_view name) const {
    auto found = classes_.find(name);
    if (found == classes_.end()) return std::nullopt;
    return found->second;
}

ClassChain::ClassChain(std::vector<std::shared_ptr<const ClassHierarchy>> sources) {
    for (auto& source : sources) Add(std::move(source));
}

void ClassChain::Add(std::shared_ptr<const ClassHierarchy> source) {
    if (source) sources_.push_back(std::move(source));
}

std::optional<ClassSummary> ClassChain::Find(std::string_view name) const {
    for (const auto& source : sources_) {
        if (auto found = source->Find(name)) return found;
    }
    return std::nullopt;
}

ClassPath ParseClassPath(std::string_view class_path) {
    ClassPath parsed;
    for (std::string_view path : SplitPathList(class_path)) {
        const std::string element(path);
        for (const fs::path& file : ElementFiles(element, parsed.problems)) {
            ArchiveError error;
            auto archive = Archive::Open(file, &error);
            if (!archive) {
                parsed.problems.push_back(file.string() + ": " + error.reason);
                continue;
            }
            // A jmod is no class path element for the JVM, but its classes are as good a source.
            const ClassLayout layout = ClassLayoutOf(*archive);
            // The layout had to be taken before this move empties the archive. The class names are
            // indexed later, at the source's first Find.
            parsed.sources.push_back(std::make_shared<ArchiveClasses>(std::move(*archive), layout));
        }
    }
    return parsed;
}

}  // namespace vel
