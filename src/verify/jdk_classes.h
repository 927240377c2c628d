#pragma once
// The JDK's own classes as a source of class hierarchy facts, read from its files: the module files
// in `jmods/` when the JDK has them, else `lib/ct.sym` (the classes of each release that javac's
// --release compiles against). No JVM is started.

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "verify/class_hierarchy.h"

namespace vel {

// The JDK's folder: `java_home` (the value of JAVA_HOME; empty when it is not set) when it holds
// either source of classes, else the folder above the `bin/` of the first `javac`, then `java`,
// found on `search_path` (the value of PATH) with their links resolved, when that folder holds one.
std::optional<std::filesystem::path> FindJdkHome(std::string_view java_home, std::string_view search_path);

// The feature release of the JDK in `home` (17 for JAVA_VERSION="17.0.15", 8 for "1.8.0_392"),
// read from its `release` file; none when it cannot be read.
std::optional<int> JdkRelease(const std::filesystem::path& home);

// The classes of the JDK in `home`: its jmods (java.base first), else its ct.sym's classes of the
// JDK's release. Null when it has neither.
std::shared_ptr<const ClassHierarchy> JdkClasses(const std::filesystem::path& home);

// The classes of the JDK this machine's environment names (JAVA_HOME, else PATH), found and
// indexed once for the whole program; null when there is none.
std::shared_ptr<const ClassHierarchy> InstalledJdkClasses();

}  // namespace vel
