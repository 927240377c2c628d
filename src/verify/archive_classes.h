#pragma once
// The classes of a jar, zip, jmod, folder or the JDK's ct.sym as a source of class hierarchy facts.
// A class path may hold thousands of classes of which a check needs a few, so nothing is read up
// front: the names of the entries are indexed on the first look-up, and a class's entry is read and
// summarised the first time it is asked for, then kept.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string_view>

#include "archive/archive.h"
#include "verify/class_hierarchy.h"

namespace vel {

// Where the entries of an archive keep their classes.
enum class ClassLayout {
    kClassPath,  // a jar, zip or folder: "com/x/Y.class"; of a multi-release jar the base entries
    kJmod,       // a jmod: "classes/com/x/Y.class"
    kCtSym,      // the JDK's ct.sym: "<release letters>/<module>/com/x/Y.sig", one set per release
};

// The layout of the classes of an opened archive on a class path: a jmod's under "classes/", the
// others' at their paths.
ClassLayout ClassLayoutOf(const Archive& archive);

class ArchiveClasses final : public ClassHierarchy {
public:
    // Over an archive that is open. Entries in `hidden` are left out (classes whose edited state
    // another source provides). `release` picks a ct.sym's set of classes: the newest release up to
    // it that ct.sym describes (a JDK's ct.sym describes the releases before its own).
    ArchiveClasses(Archive archive, ClassLayout layout, int release = 0, std::set<std::size_t> hidden = {});
    // Over the archive at `path`, opened on the first look-up: a JDK has some 70 module files, most
    // of which a check never needs. One that cannot be opened holds no class.
    ArchiveClasses(std::filesystem::path path, ClassLayout layout, int release = 0);
    ~ArchiveClasses() override;

    // Thread-safe. None when no entry holds the class, or the entry cannot be read or is no class
    // file of that name.
    std::optional<ClassSummary> Find(std::string_view name) const override;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace vel
