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

// One class to work on: a class file, or a class entry of an archive.
struct ClassInput {
    std::string name;  // as the lines name it: the file's path, or "app.jar!com/x/Y.class"
    std::optional<std::vector<std::uint8_t>> bytes;
    std::string failure;  // without bytes: why they could not be read
};
using ClassVisitor = std::function<void(ClassInput&&)>;

// Visits the classes named by `paths` in order: class files as given, folders searched
// recursively for .class files (sorted), and every entry whose name ends in ".class" of each file
// that is an archive (a zip, jar, war, ear or jmod, told by its contents), in the archive's order.
void ForEachClass(const std::vector<std::string>& paths, const ClassVisitor& visit);

}  // namespace vel::classtool
