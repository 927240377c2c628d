#pragma once
// The classes the verifier checks a class of the window against. Each hierarchy holds the loaded
// classes as they stood when it was made (their summaries are copied), so it can be used on a
// worker thread while the user goes on editing; the JDK's classes are found and indexed once for
// the whole program and shared by every hierarchy.

#include <memory>

#include "app/workspace.h"
#include "model/class_file.h"
#include "verify/class_hierarchy.h"

namespace vel {

// A class opened on its own: the class as edited, then the JDK's classes.
std::shared_ptr<const ClassHierarchy> HierarchyForClass(const CClassFile& klass);

// A workspace: every class loaded in it as edited (the shown one included), the archive's other
// classes as they are on disk (read when the verifier asks for them), then the JDK's classes.
std::shared_ptr<const ClassHierarchy> HierarchyForWorkspace(Workspace& workspace);

}  // namespace vel
