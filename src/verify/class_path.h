#pragma once
// Sources of class hierarchy facts put together as a class loader finds classes: the classes held
// in memory (the class being checked, the classes of a workspace as edited), a class path of jars
// and folders, each looked in by turn, the first that has a class providing it.

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "verify/class_hierarchy.h"

namespace vel {

// Classes already summarised: the class being checked, classes loaded in a window.
class ClassesInMemory final : public ClassHierarchy {
public:
    // Of two summaries with one name, the first is kept.
    explicit ClassesInMemory(std::vector<ClassSummary> classes);

    std::optional<ClassSummary> Find(std::string_view name) const override;

private:
    std::map<std::string, ClassSummary, std::less<>> classes_;
};

// Sources asked in order; the first that has a class provides it. Sources are shared, so that the
// JDK's classes, indexed once, serve every chain a program builds.
class ClassChain final : public ClassHierarchy {
public:
    ClassChain() = default;
    explicit ClassChain(std::vector<std::shared_ptr<const ClassHierarchy>> sources);

    // A null source is left out.
    void Add(std::shared_ptr<const ClassHierarchy> source);
    std::optional<ClassSummary> Find(std::string_view name) const override;

private:
    std::vector<std::shared_ptr<const ClassHierarchy>> sources_;
};

// A class path as `java -cp` takes it: paths separated by ':' ("a.jar:lib/b.jar:classes"), each a
// jar or zip (told by its contents), or a folder that is the root of the package folders; "lib/*"
// stands for every .jar and .JAR file of lib, in name order. Empty elements are left out.
struct ClassPath {
    std::vector<std::shared_ptr<const ClassHierarchy>> sources;  // in the path's order
    // One sentence per element that provides no class: "lib/b.jar: No such file or directory".
    std::vector<std::string> problems;
};
ClassPath ParseClassPath(std::string_view class_path);

}  // namespace vel
