/*
 * Runs the outside tools that the archive tests compare against and prepares their input. Python's
 * zipfile, reached through a script, reports what an archive holds, while the JDK compiles, packs
 * and runs a small program. One greeting constant ties the pieces together: it is compiled into
 * the jar, replaced byte for byte by a change set, and printed when the jar runs.
 */
#include "archive_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace vel::test {

namespace fs = std::filesystem;

CommandResult RunPythonScript(const std::string& script, const std::vector<std::string>& arguments) {
    // Python's warnings are turned off because they would mix with the output that the tests
    // compare.
    std::vector<std::string> argv = {VELLMORA_PYTHON3, "-W", "ignore", std::string(VELLMORA_SOURCE_DIR) + "/tests/archive/" + script};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return RunCommand(argv);
}

namespace {

std::string Judge(const std::vector<std::string>& arguments) {
    CommandResult result = RunPythonScript("zip_judge.py", arguments);
    EXPECT_EQ(result.exit_code, 0) << result.output;
    return result.output;
}

std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

}  // namespace

std::vector<std::string> JudgeEntries(const fs::path& zip) {
    std::istringstream lines(Judge({"entries", zip.string()}));
    std::vector<std::string> out;
    for (std::string line; std::getline(lines, line);) out.push_back(line);
    return out;
}

std::string JudgeTest(const fs::path& zip) { return Trimmed(Judge({"test", zip.string()})); }

std::string JudgeRead(const fs::path& zip, const std::string& name) { return Trimmed(Judge({"read", zip.string(), name})); }

std::string Hex(const std::vector<std::uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : bytes) {
        // High half first: 0xCA gives digit 12, "c", then digit 10, "a".
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

ProgramJar MakeProgramJar(const fs::path& dir) {
    ProgramJar program;
    // Main gets the text by calling a method, so javac does not copy it into Main.class, and
    // changing Greeting.class alone changes what the program prints.
    JavaBuild build = CompileJava(
        dir,
        {{"Main.java", "public class Main { public static void main(String[] a) { System.out.println(Greeting.text()); } }"},
         {"Greeting.java", "public class Greeting { static String text() { return \"" + std::string(kGreeting) + "\"; } }"}},
        {"--release", "17"});
    if (!build.ok) {
        program.error = build.error;
        return program;
    }
    program.classes = build.classes_dir;
    program.jar = dir / "app.jar";
    auto jar = JdkTool("jar");
    if (!jar) {
        program.error = "no jar tool";
        return program;
    }
    CommandResult packed =
        RunCommand({*jar, "--create", "--file", program.jar.string(), "--main-class", "Main", "-C", build.classes_dir.string(), "."});
    // The paths are already set when packing fails, so callers have to look at error before using
    // the jar.
    if (packed.exit_code != 0) program.error = packed.output;
    return program;
}

std::vector<std::uint8_t> ReplaceText(std::vector<std::uint8_t> bytes, std::string_view from, std::string_view to) {
    // The class file stores the constant's length in front of its text, so only a replacement of
    // equal length, 18 bytes for both greetings, keeps the class readable.
    EXPECT_EQ(from.size(), to.size());
    auto at = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
    if (at == bytes.end() || from.size() != to.size()) {
        ADD_FAILURE() << "no " << from << " in the bytes";
        return bytes;
    }
    std::copy(to.begin(), to.end(), at);
    return bytes;
}

ArchiveChanges ChangedGreeting(const Archive& archive) {
    ArchiveChanges changes;
    auto greeting = archive.Find("Greeting.class");
    ArchiveError error;
    // Read is called only for an entry that was found; when it was not, the failure message below
    // has no reason to show.
    auto contents = greeting ? archive.Read(*greeting, &error) : std::nullopt;
    if (!contents) {
        ADD_FAILURE() << "Greeting.class cannot be read: " << error.reason;
        return changes;
    }
    changes.contents[*greeting] = ReplaceText(*contents, kGreeting, kChangedGreeting);
    return changes;
}

CommandResult RunJava(const std::vector<std::string>& arguments) {
    // Falls back to the plain command name when the JDK lookup finds no java.
    std::vector<std::string> argv = {JdkTool("java").value_or("java")};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return RunCommand(argv);
}

std::vector<std::string> EntryNames(const Archive& archive) {
    std::vector<std::string> names;
    for (const ArchiveEntry& entry : archive.Entries()) names.push_back(entry.name);
    return names;
}

}  // namespace vel::test
