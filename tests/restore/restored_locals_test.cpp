// A debugger reads the variables of restored classes at every line: a walk under the debugger
// interface (the Java program debugging/LocalsWalk.java) stops once at each line of each method that
// a run reaches and reads all visible variables at once, as a debugger's "locals" command does, on
// javac classes compiled without debug information and on a real library class; jdb's own
// "locals" works at the first line of main. The restored classes still pass the strictest
// verification and run unchanged.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "interactive_process.h"
#include "java_build.h"
#include "rdi_support.h"

namespace vel {
namespace {

namespace fs = std::filesystem;

const fs::path kSources = fs::path(VELLMORA_SOURCE_DIR) / "tests" / "restore" / "debugging";
const std::string kCommonsLang = "/usr/share/java/commons-lang3.jar";

std::map<std::string, std::string> Sources(const std::vector<std::string>& names) {
    std::map<std::string, std::string> sources;
    for (const auto& name : names) {
        std::ifstream in(kSources / name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        sources[name] = text.str();
    }
    return sources;
}

// Runs `/rdi` on every class; each run must succeed.
void RestoreAll(const std::vector<fs::path>& classes) {
    for (const auto& c : classes) {
        auto run = test::RunCommand({test::kVellmora, "/rdi", c.string()});
        EXPECT_EQ(run.exit_code, 0) << c << "\n" << run.output;
    }
}

// What the program prints, run with every check of the class files on.
std::string RunVerified(const std::string& class_path, const std::string& main_class) {
    auto run = test::RunCommand({*test::JdkTool("java"), "-Xverify:all", "-cp", class_path, main_class});
    EXPECT_EQ(run.exit_code, 0) << run.output;
    return run.output;
}

struct Walk {
    std::string program_output;  // what the program printed during the walk
    std::string failures;        // one line per stop whose variables could not be read
    int lines = -1, stops = -1, variables = -1, failed = -1, without_table = -1;
};

Walk WalkLocals(const std::string& class_path, const std::string& main_class, const std::vector<std::string>& patterns) {
    Walk walk;
    auto walker = test::CompileJavaShared(Sources({"LocalsWalk.java"}), {});
    EXPECT_TRUE(walker.ok) << walker.error;
    std::vector<std::string> argv = {*test::JdkTool("java"), "-cp", walker.classes_dir.string(), "LocalsWalk",
                                     class_path, main_class};
    argv.insert(argv.end(), patterns.begin(), patterns.end());
    auto run = test::RunCommand(argv);
    EXPECT_EQ(run.exit_code, 0) << run.output;
    std::istringstream lines(run.output);
    const std::regex summary(R"(lines (\d+) stops (\d+) variables (\d+) failures (\d+) without-table (\d+))");
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (line.starts_with("out: ")) {
            walk.program_output += line.substr(5) + "\n";
        } else if (line.starts_with("FAIL ")) {
            walk.failures += line + "\n";
        } else if (std::regex_match(line, m, summary)) {
            walk.lines = std::stoi(m[1]);
            walk.stops = std::stoi(m[2]);
            walk.variables = std::stoi(m[3]);
            walk.failed = std::stoi(m[4]);
            walk.without_table = std::stoi(m[5]);
        }
    }
    EXPECT_GE(walk.stops, 0) << run.output;
    return walk;
}

struct Compilation {
    const char* name;
    std::vector<std::string> options;
};

void PrintTo(const Compilation& compilation, std::ostream* out) { *out << compilation.name; }

const std::vector<std::string> kProgramSources = {"walk/Program.java"};

// The corpus program compiled without debug information, its output, then restored.
struct RestoredProgram {
    test::TempDir dir;
    fs::path classes;
    std::string output_before;
};

const RestoredProgram& Restored(const Compilation& compilation) {
    static std::map<std::string, std::unique_ptr<RestoredProgram>> built;
    auto& program = built[compilation.name];
    if (program) return *program;
    program = std::make_unique<RestoredProgram>();
    auto build = test::CompileJava(program->dir.path(), Sources(kProgramSources), compilation.options);
    EXPECT_TRUE(build.ok) << build.error;
    program->classes = build.classes_dir;
    program->output_before = RunVerified(build.classes_dir.string(), "walk.Program");
    RestoreAll(build.classes);
    return *program;
}

class RestoredProgramLocals : public testing::TestWithParam<Compilation> {
protected:
    void SetUp() override { VEL_REQUIRE_JDK(); }
};

TEST_P(RestoredProgramLocals, EveryLineReadsAllVisibleVariables) {
    const RestoredProgram& program = Restored(GetParam());
    EXPECT_NE(program.output_before.find("recursion 120"), std::string::npos) << program.output_before;
    EXPECT_EQ(RunVerified(program.classes.string(), "walk.Program"), program.output_before);

    Walk walk = WalkLocals(program.classes.string(), "walk.Program", {"walk.*"});
    EXPECT_EQ(walk.failed, 0) << walk.failures;
    EXPECT_EQ(walk.failures, "");
    EXPECT_EQ(walk.program_output, program.output_before);
    // Most lines of the program run; nearly every stop sees a variable.
    EXPECT_GT(walk.stops, walk.lines * 3 / 4);
    EXPECT_GT(walk.variables, walk.stops);
    // Only methods whose code touches no slot have no variables at all.
    EXPECT_LT(walk.without_table, walk.stops / 20);
}

// jdb's "locals" reads every visible variable at once: at the first line of main only the
// argument array is there; once the first object is stored, it is too.
TEST_P(RestoredProgramLocals, JdbShowsTheLocalsOfMain) {
    const RestoredProgram& program = Restored(GetParam());
    auto jdb = test::JdkTool("jdb");
    ASSERT_TRUE(jdb) << "no jdb";
    const std::string classes = program.classes.string();
    test::Interactive session({*jdb, "-sourcepath", classes, "-classpath", classes, "walk.Program"});
    ASSERT_TRUE(session.WaitFor(R"(> )")) << session.output();
    session.Send("stop in walk.Program.main");
    ASSERT_TRUE(session.WaitFor("Deferring breakpoint|Set breakpoint")) << session.output();
    // Each command waits for the stop's listing line and the prompt after it.
    const std::string listed = R"(\s+\d+ +[0-9A-F]{8}: .*\n\s*main\[1\] )";
    std::size_t mark = session.output().size();
    session.Send("run");
    ASSERT_TRUE(session.WaitFor(R"(Breakpoint hit: .*walk\.Program\.main\(\), line=\d+ bci=0)" + listed, mark))
        << session.output();
    mark = session.output().size();
    session.Send("locals");
    ASSERT_TRUE(session.WaitFor(
        R"(Method arguments:\nlocal_00 = instance of java\.lang\.String\[0\] \(id=\d+\)\nLocal variables:\nmain\[1\] )",
        mark))
        << session.output().substr(mark);
    // new, dup, iconst_4, ldc, invokespecial, astore_1: one line each.
    for (int i = 0; i < 6; ++i) {
        mark = session.output().size();
        session.Send("next");
        ASSERT_TRUE(session.WaitFor(R"(Step completed: .*line=\d+ bci=\d+)" + listed, mark))
            << session.output();
    }
    mark = session.output().size();
    session.Send("locals");
    ASSERT_TRUE(session.WaitFor(R"(Method arguments:\nlocal_00 = .*\nLocal variables:\nlocal_01 = instance of walk\.Program\(id=\d+\)\nmain\[1\] )",
                                mark))
        << session.output().substr(mark);
    EXPECT_EQ(session.output().find("Exception"), std::string::npos) << session.output();
    EXPECT_EQ(session.output().find("Error"), std::string::npos) << session.output();
    session.Send("cont");
    session.Send("quit");
}

INSTANTIATE_TEST_SUITE_P(Compilations, RestoredProgramLocals,
                         testing::Values(Compilation{"NoDebug_Release8", {"--release", "8", "-g:none"}},
                                         Compilation{"NoDebug_Release17", {"--release", "17", "-g:none"}}),
                         [](const testing::TestParamInfo<Compilation>& info) { return std::string(info.param.name); });

// The library's StringUtils and the helper it calls most, restored and put before the library on
// the class path, driven by a program that calls many of their methods.
TEST(RestoredLibraryLocals, StringUtilsReadsAllVisibleVariablesAtEveryLine) {
    VEL_REQUIRE_JDK();
    ASSERT_TRUE(fs::exists(kCommonsLang)) << "scripts/setup.sh installs " << kCommonsLang;
    test::TempDir dir;
    const fs::path restored = dir.path() / "restored";
    fs::create_directories(restored);
    const std::vector<std::string> members = {"org/apache/commons/lang3/StringUtils.class",
                                              "org/apache/commons/lang3/CharSequenceUtils.class"};
    std::vector<std::string> extract = {*test::JdkTool("jar"), "xf", kCommonsLang};
    extract.insert(extract.end(), members.begin(), members.end());
    auto unpacked = test::RunCommand(extract, restored);
    ASSERT_EQ(unpacked.exit_code, 0) << unpacked.output;
    std::vector<fs::path> classes;
    for (const auto& member : members) classes.push_back(restored / member);
    RestoreAll(classes);

    auto driver = test::CompileJavaShared(Sources({"drive/Strings.java"}), {"-g:none", "-cp", kCommonsLang});
    ASSERT_TRUE(driver.ok) << driver.error;
    const std::string library_only = driver.classes_dir.string() + ":" + kCommonsLang;
    const std::string with_restored = restored.string() + ":" + library_only;
    const std::string output_before = RunVerified(library_only, "drive.Strings");
    EXPECT_NE(output_before.find("calls = 667"), std::string::npos) << output_before;
    EXPECT_EQ(RunVerified(with_restored, "drive.Strings"), output_before);

    Walk walk = WalkLocals(with_restored, "drive.Strings",
                           {"org.apache.commons.lang3.StringUtils", "org.apache.commons.lang3.CharSequenceUtils"});
    EXPECT_EQ(walk.failed, 0) << walk.failures;
    EXPECT_EQ(walk.failures, "");
    EXPECT_EQ(walk.program_output, output_before);
    EXPECT_GT(walk.stops, 1000);
    EXPECT_GT(walk.variables, walk.stops);
}

}  // namespace
}  // namespace vel
