/*
 * Writes the classes to judge to a list file, runs one java process over it and turns each
 * tab-separated line of its output into a verdict. A verdict carries no class name: the n-th line
 * belongs to the n-th class, so JudgeWithJvm drops the whole batch and reports an error when the
 * line count differs or the process fails. The judge program itself is compiled first, from a Java
 * source kept beside the tests.
 */
#include "jvm_judge.h"

#include <fstream>
#include <sstream>

#include "java_build.h"
#include "verify_fixtures.h"

namespace vel::test {
namespace {

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Keeps empty fields: "a\t\tb" gives three parts and an empty line gives one, so ParseVerdict can
// read the first part without a check.
std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
        parts.push_back(line.substr(start, tab - start));
    }
    parts.push_back(line.substr(start));
    return parts;
}

// A line other than "OK" holds the error, then optionally a message and an offset:
// "java.lang.VerifyError\tBad type\t12" gives offset 12, while "-" in third place leaves the
// offset unset.
JvmVerdict ParseVerdict(const std::string& line) {
    JvmVerdict verdict;
    if (line == "OK") {
        verdict.accepted = true;
        return verdict;
    }
    auto parts = SplitTabs(line);
    verdict.error = parts[0];
    if (parts.size() > 1) verdict.message = parts[1];
    if (parts.size() > 2 && parts[2] != "-") verdict.offset = std::stoul(parts[2]);
    return verdict;
}

}  // namespace

std::string TestJavaSource(const std::string& name) {
    std::ifstream in(std::filesystem::path(VELLMORA_SOURCE_DIR) / "tests/verify/java" / name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<JvmVerdict> JudgeWithJvm(const std::string& class_path, const std::vector<JudgedClass>& classes,
                                     std::string* error) {
    auto judge = CompileJavaShared({{"VerifyJudge.java", TestJavaSource("VerifyJudge.java")}}, {});
    if (!judge.ok) {
        *error = judge.error;
        return {};
    }
    TempDir dir;
    const auto list = dir.path() / "classes.txt";
    {
        // The enclosing block closes the stream, so the whole list is written out before the JVM
        // reads it.
        std::ofstream out(list);
        for (const auto& [name, file] : classes) {
            std::string binary_name = name;
            for (char& c : binary_name) c = c == '/' ? '.' : c;
            out << binary_name << ' ' << file.string() << '\n';
        }
    }
    auto result = RunCommand({*JdkTool("java"), "-Xverify:all", "-cp", judge.classes_dir.string(), "VerifyJudge",
                              class_path, list.string()});
    auto lines = SplitLines(result.output);
    if (result.exit_code != 0 || lines.size() != classes.size()) {
        *error = "the judge failed (" + std::to_string(result.exit_code) + "): " + result.output.substr(0, 2000);
        return {};
    }
    std::vector<JvmVerdict> verdicts;
    for (const auto& line : lines) verdicts.push_back(ParseVerdict(line));
    return verdicts;
}

}  // namespace vel::test
