#pragma once
// The subcommands of classtool, the developer's command-line tool over the class-file core.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vel::classtool {

// `classtool roundtrip PATH...`
int RunRoundTrip(const std::vector<std::string>& args);

// `classtool dump FILE...`
int RunDump(const std::vector<std::string>& args);

// `classtool refs FILE INDEX`
int RunRefs(const std::vector<std::string>& args);

// `classtool verify [--classpath PATHS] PATH...`
int RunVerify(const std::vector<std::string>& args);

// One class to work on: a class file, or a class entry of an archive.
struct ClassInput {
    std::string name;  // as the lines name it: the file's path, or "app.jar!com/x/Y.class"
    std::optional<std::vector<std::uint8_t>> bytes;
    std::string failure;  // without bytes: why they could not be read
};
using ClassVisitor = std::function<void(ClassInput&&)>;

// Visits the classes named by `paths` in order: class files as given, folders searched
// recursively for .class files (sorted), every entry whose name ends in ".class" of each file
// that is an archive (a zip, jar, war, ear or jmod, told by its contents), in the archive's order,
// and the entry that a path such as "app.jar!com/x/Y.class" names.
void ForEachClass(const std::vector<std::string>& paths, const ClassVisitor& visit);

// "app.jar!com/x/Y.class" split into the archive and the entry's name, when no file has that path
// and the part before one of its '!' is a file.
struct EntryPath {
    std::string archive;
    std::string entry;
};
std::optional<EntryPath> SplitEntryPath(const std::string& path);

}  // namespace vel::classtool
