#pragma once
// The subcommands of classtool, the developer's command-line tool over the class-file core.

#include <string>
#include <vector>

namespace vel::classtool {

// `classtool roundtrip PATH...`
int RunRoundTrip(const std::vector<std::string>& args);

// `classtool dump FILE...`
int RunDump(const std::vector<std::string>& args);

// `classtool refs FILE INDEX`
int RunRefs(const std::vector<std::string>& args);

// The .class files named by `paths`: files as given, folders searched recursively (sorted).
std::vector<std::string> CollectClassFiles(const std::vector<std::string>& paths);

}  // namespace vel::classtool
