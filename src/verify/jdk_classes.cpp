/*
 * Finds a JDK on the machine and offers its classes as a ClassHierarchy without starting it. A
 * home folder comes from JAVA_HOME or from a tool on the PATH, and FindJdkHome accepts it only
 * when it holds a source of classes. JdkClasses then chains one archive per module file, or opens
 * the single ct.sym when there are no module files. File system queries report through error
 * codes, so a folder that cannot be read counts as one without classes.
 */
#include "verify/jdk_classes.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

#include "base/file_io.h"
#include "base/number_parse.h"
#include "base/paths.h"
#include "base/plain_text.h"
#include "verify/archive_classes.h"
#include "verify/class_path.h"

namespace vel {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kBaseModule = "java.base.jmod";

// The JDK's module files, java.base first (it holds nearly every class a check asks for), the
// others in name order.
std::vector<fs::path> ModuleFiles(const fs::path& home) {
    std::vector<fs::path> modules;
    std::error_code error;
    // A missing `jmods` folder sets `error` at once, so the body never runs and the list stays
    // empty, which callers take as the sign to look for ct.sym.
    for (fs::directory_iterator it(home / "jmods", error), end; !error && it != end; it.increment(error)) {
        if (it->path().extension() == ".jmod" && it->is_regular_file(error)) modules.push_back(it->path());
    }
    // When both names or neither are java.base the flags are equal and the paths decide, which
    // keeps the order consistent: java.xml, java.base, java.desktop becomes java.base,
    // java.desktop, java.xml.
    std::sort(modules.begin(), modules.end(), [](const fs::path& a, const fs::path& b) {
        const bool a_base = a.filename() == kBaseModule, b_base = b.filename() == kBaseModule;
        return a_base != b_base ? a_base : a < b;
    });
    return modules;
}

fs::path CtSymPath(const fs::path& home) { return home / "lib" / "ct.sym"; }

bool HoldsClasses(const fs::path& home) {
    std::error_code error;
    return !ModuleFiles(home).empty() || fs::is_regular_file(CtSymPath(home), error);
}

// The first file named `tool` on the search path that may be run, its links resolved.
std::optional<fs::path> FindTool(std::string_view tool, std::string_view search_path) {
    for (std::string_view folder : SplitPathList(search_path)) {
        const fs::path candidate = fs::path(folder) / tool;
        std::error_code error;
        if (!fs::is_regular_file(candidate, error) || ::access(candidate.c_str(), X_OK) != 0) continue;
        // A tool on the search path is often a link into the JDK: /usr/bin/javac leading to
        // /opt/jdk/bin/javac must give the home /opt/jdk, not /usr.
        fs::path resolved = fs::canonical(candidate, error);
        if (!error) return resolved;
    }
    return std::nullopt;
}

// "17.0.15" -> 17, "1.8.0_392" -> 8: the releases before 9 count from "1.".
std::optional<int> FeatureRelease(std::string_view version) {
    if (version.starts_with("1.")) version.remove_prefix(2);
    // Without any other character, as in "21", the search gives npos and substr keeps the whole
    // text.
    version = version.substr(0, version.find_first_not_of("0123456789"));
    auto release = ParseUnsignedDecimal(version, 1000);
    if (!release) return std::nullopt;
    return static_cast<int>(*release);
}

}  // namespace

std::optional<fs::path> FindJdkHome(std::string_view java_home, std::string_view search_path) {
    if (!java_home.empty() && HoldsClasses(fs::path(java_home))) return fs::path(java_home);
    // Only the first match of each tool counts: when its home holds no classes, the search goes on
    // with the next tool, not with a later folder.
    for (std::string_view tool : {"javac", "java"}) {
        auto found = FindTool(tool, search_path);
        if (!found) continue;
        fs::path home = found->parent_path().parent_path();
        if (HoldsClasses(home)) return home;
    }
    return std::nullopt;
}

std::optional<int> JdkRelease(const fs::path& home) {
    auto bytes = ReadWholeFile(home / "release", nullptr);
    if (!bytes) return std::nullopt;
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    constexpr std::string_view kKey = "JAVA_VERSION=\"";
    for (std::string_view line : SplitLines(text)) {
        // The closing quote needs no handling, as FeatureRelease stops at the first character that
        // is no digit.
        if (line.starts_with(kKey)) return FeatureRelease(line.substr(kKey.size()));
    }
    return std::nullopt;
}

std::shared_ptr<const ClassHierarchy> JdkClasses(const fs::path& home) {
    if (auto modules = ModuleFiles(home); !modules.empty()) {
        auto chain = std::make_shared<ClassChain>();
        for (fs::path& module : modules) chain->Add(std::make_shared<ArchiveClasses>(std::move(module), ClassLayout::kJmod));
        return chain;
    }
    std::error_code error;
    if (!fs::is_regular_file(CtSymPath(home), error)) return nullptr;
    return std::make_shared<ArchiveClasses>(CtSymPath(home), ClassLayout::kCtSym, JdkRelease(home).value_or(0));
}

std::shared_ptr<const ClassHierarchy> InstalledJdkClasses() {
    // Set up on the first call, and a null result is kept too: later changes to the environment
    // have no effect.
    static const std::shared_ptr<const ClassHierarchy> installed = []() -> std::shared_ptr<const ClassHierarchy> {
        const char* java_home = std::getenv("JAVA_HOME");
        const char* search_path = std::getenv("PATH");
        // getenv gives null for an unset variable, from which a string_view must not be made.
        auto home = FindJdkHome(java_home ? java_home : "", search_path ? search_path : "");
        return home ? JdkClasses(*home) : nullptr;
    }();
    return installed;
}

}  // namespace vel
