#pragma once
// What the archive tests share: Python's zipfile as the judge, the hostile archives it writes, and
// a small program built into a jar by the JDK's own tools.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive.h"
#include "java_build.h"

namespace vel::test {

// Runs one of this folder's Python scripts; its standard output and error.
CommandResult RunPythonScript(const std::string& script, const std::vector<std::string>& arguments);

// What Python's zipfile sees in `zip` (zip_judge.py entries): the archive comment, the leading
// data's hash and the entries' order, then one line per entry, "what a change keeps | what it may
// change".
std::vector<std::string> JudgeEntries(const std::filesystem::path& zip);
// "ok" when Python reads every entry of `zip` with its CRC.
std::string JudgeTest(const std::filesystem::path& zip);
// The entry's contents as Python reads them, in hex.
std::string JudgeRead(const std::filesystem::path& zip, const std::string& name);
std::string Hex(const std::vector<std::uint8_t>& bytes);

// A program of two classes, Main printing Greeting.text() ("hello from the jar"), compiled by
// javac and packed by the JDK's jar tool with Main as its main class.
struct ProgramJar {
    std::filesystem::path jar;
    std::filesystem::path classes;
    std::string error;  // set when it could not be built
};
ProgramJar MakeProgramJar(const std::filesystem::path& dir);
inline constexpr std::string_view kGreeting = "hello from the jar";
inline constexpr std::string_view kChangedGreeting = "HELLO FROM THE JAR";

// `bytes` with the first `from` replaced by `to` (of the same length: a class's constant changed
// in place); the bytes unchanged, and a test failure, when `from` is not there.
std::vector<std::uint8_t> ReplaceText(std::vector<std::uint8_t> bytes, std::string_view from, std::string_view to);

// Changes that give the program jar's Greeting.class the changed greeting; none, with a test
// failure, when the class cannot be read.
ArchiveChanges ChangedGreeting(const Archive& archive);

// Runs `java` with `arguments`.
CommandResult RunJava(const std::vector<std::string>& arguments);

// The names of the entries, in order.
std::vector<std::string> EntryNames(const Archive& archive);

}  // namespace vel::test
