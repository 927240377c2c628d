#pragma once
// What the tests that set our texts against `javap` share: javap's text cut by class, loading a
// compiled class and narrowing our (ASCII) texts for comparing with javap's.

#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "java_build.h"
#include "model/class_file.h"

namespace vel::test {

// javap's text of each class, by the class file's path.
inline std::map<std::string, std::string> SplitByClass(const std::string& javap) {
    std::map<std::string, std::string> classes;
    std::istringstream lines(javap);
    std::string line, current;
    while (std::getline(lines, line)) {
        if (line.rfind("Classfile ", 0) == 0) current = line.substr(10);
        else if (!current.empty()) classes[current] += line + "\n";
    }
    return classes;
}

// The class file at `path`, or none when it does not load; its bytes go to `bytes_out` if given.
inline std::unique_ptr<CClassFile> LoadClass(const std::filesystem::path& path,
                                             std::vector<std::uint8_t>* bytes_out = nullptr) {
    auto bytes = ReadBytes(path);
    auto klass = std::make_unique<CClassFile>(nullptr);
    const std::string name = path.string();
    if (!klass->LoadFromBytes(bytes, std::u16string(name.begin(), name.end()))) return nullptr;
    if (bytes_out) *bytes_out = std::move(bytes);
    return klass;
}

inline std::string Narrow(std::u16string_view text) { return std::string(text.begin(), text.end()); }

}  // namespace vel::test
