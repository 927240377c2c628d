// `vellmora /rdi` on real classes compiled with no, the default and full debug information, for
// an old and a new class-file version: the JDK's own tools must then see one line table and one
// variable table per method, load and verify every class, run the program unchanged, and step
// through the generated listing in the debugger.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>

#include "debugger_session.h"
#include "java_build.h"
#include "model/class_file.h"
#include "rdi_support.h"

namespace vel {
namespace {

namespace fs = std::filesystem;

using test::kVellmora;
using test::ReadLines;

// How the program is compiled.
struct Variant {
    const char* name;
    std::vector<std::string> options;
};

void PrintTo(const Variant& variant, std::ostream* out) { *out << variant.name; }

const Variant kVariants[] = {
    {"NoDebug_Release8", {"--release", "8", "-g:none"}},
    {"DefaultDebug_Release8", {"--release", "8"}},
    {"FullDebug_Release8", {"--release", "8", "-g"}},
    // From release 9 on, string concatenation is an invokedynamic call as well.
    {"NoDebug_Release17", {"--release", "17", "-g:none"}},
    {"DefaultDebug_Release17", {"--release", "17"}},
    {"FullDebug_Release17", {"--release", "17", "-g"}},
};

// The program compiled one way, its output before the restoration, and `/rdi` run on each class.
struct RestoredProgram {
    test::TempDir dir;
    std::vector<fs::path> classes;
    std::string output_before;
    std::vector<test::CommandResult> runs;  // one per class
    fs::path ClassFolder() const { return dir.path() / "classes"; }
};

// Built once per test program and variant.
const RestoredProgram& Restored(const Variant& variant) {
    static std::map<std::string, std::unique_ptr<RestoredProgram>> built;
    auto& program = built[variant.name];
    if (program) return *program;
    program = std::make_unique<RestoredProgram>();
    auto build = test::CompileJava(program->dir.path(), test::DebuggedProgram(), variant.options);
    EXPECT_TRUE(build.ok) << build.error;
    program->classes = build.classes;
    auto java = test::RunCommand({*test::JdkTool("java"), "-cp", program->ClassFolder().string(), "app.Main"});
    EXPECT_EQ(java.exit_code, 0) << java.output;
    program->output_before = java.output;
    for (const auto& c : program->classes) program->runs.push_back(test::RunCommand({kVellmora, "/rdi", c.string()}));
    return *program;
}

class RestoreCommand : public ::testing::TestWithParam<Variant> {
protected:
    void SetUp() override {
        VEL_REQUIRE_JDK();
        program_ = &Restored(GetParam());
        ASSERT_GE(program_->classes.size(), 5u);
    }
    const RestoredProgram* program_ = nullptr;
};

TEST_P(RestoreCommand, EveryClassIsRestoredLoadsVerifiesAndRunsUnchanged) {
    const auto& classes = program_->classes;
    for (std::size_t i = 0; i < classes.size(); ++i) {
        const auto& run = program_->runs[i];
        EXPECT_EQ(run.exit_code, 0) << run.output;
        // Standard output is a pipe here, so no line is cut: the whole path is there.
        EXPECT_EQ(run.output.rfind("Restoring Debug Info for: " + classes[i].string() + "...\n", 0), 0u) << run.output;
        EXPECT_TRUE(run.output.ends_with("Debug Info restored successfully.\n")) << run.output;
    }

    // One javap run for every class: its text is split at each class's "Compiled from" line.
    std::vector<std::string> javap_argv = {*test::JdkTool("javap"), "-l", "-c", "-p"};
    for (const auto& c : classes) javap_argv.push_back(c.string());
    auto javap = test::RunCommand(javap_argv);
    ASSERT_EQ(javap.exit_code, 0) << javap.output;
    std::vector<std::string> sections;
    for (std::size_t at = javap.output.find("Compiled from \""); at != std::string::npos;) {
        std::size_t next = javap.output.find("\nCompiled from \"", at);
        sections.push_back(javap.output.substr(at, next == std::string::npos ? std::string::npos : next + 1 - at));
        at = next == std::string::npos ? next : next + 1;
    }
    ASSERT_EQ(sections.size(), classes.size()) << javap.output;
    std::size_t total_codes = 0;
    for (std::size_t i = 0; i < classes.size(); ++i) {
        SCOPED_TRACE(classes[i].string());
        fs::path vel = classes[i];
        vel.replace_extension(".vel");
        auto tables = test::CheckJavapTables(sections[i], ReadLines(vel));
        EXPECT_EQ(tables.source, vel.filename().string());
        EXPECT_EQ(tables.line_tables, tables.codes);
        EXPECT_EQ(tables.variable_tables, tables.codes);
        EXPECT_EQ(tables.type_tables, 0u);
        EXPECT_GE(tables.line_entries, tables.codes);
        total_codes += tables.codes;
    }
    EXPECT_EQ(total_codes, 15u);  // every method with code of the program, the lambda's included

    auto java = test::RunCommand(
        {*test::JdkTool("java"), "-Xverify:all", "-cp", program_->ClassFolder().string(), "app.Main"});
    EXPECT_EQ(java.exit_code, 0) << java.output;
    EXPECT_EQ(java.output, program_->output_before);
    EXPECT_NE(program_->output_before.find("sizes 23"), std::string::npos) << program_->output_before;
    EXPECT_NE(program_->output_before.find("lambdas 12"), std::string::npos) << program_->output_before;
}

INSTANTIATE_TEST_SUITE_P(Compilations, RestoreCommand, ::testing::ValuesIn(kVariants),
                         [](const ::testing::TestParamInfo<Variant>& info) { return std::string(info.param.name); });

TEST(RestoreCommandFailure, ALoadFailureGivesItsReasonOnTheNextLine) {
    test::TempDir temp;
    fs::path cut = temp.path() / "Cut.class";
    test::WriteBytes(cut, {0xCA, 0xFE, 0xBA, 0xBE, 0x00, 0x00, 0x00, 0x34, 0x00, 0x02, 0x01, 0x00, 0x09});
    fs::path huge = temp.path() / "Huge.class";
    test::WriteBytes(huge, {0xCA, 0xFE, 0xBA, 0xBE});
    fs::resize_file(huge, kMaxClassFileSize + 1);  // sparse: takes no disk space
    const struct {
        fs::path path;
        const char* reason;
    } cases[] = {
        {cut, "The file ends too early: the item at offset 10 runs past its end."},
        {temp.path() / "Missing.class", "The file cannot be opened: No such file or directory."},
        {huge, "File is too large to be a .class file (more than 256 MiB)."},
    };
    for (const auto& c : cases) {
        auto run = test::RunCommand({kVellmora, "/rdi", c.path.string()});
        EXPECT_TRUE(run.output.ends_with(std::string("\n") + c.reason + "\n")) << run.output;
        std::size_t cant_load = run.output.find("Can't load requested file: ");
        ASSERT_NE(cant_load, std::string::npos) << run.output;
        EXPECT_EQ(run.output.find('\n', cant_load) + 1, run.output.size() - std::strlen(c.reason) - 1) << run.output;
    }
}

// A class whose file name ends in ".vel" (or whose listing path leads to the class through a link)
// would be overwritten by its own listing: the run fails and leaves the class and the link alone.
TEST(RestoreCommandFailure, AListingPathThatNamesTheClassFileIsRefused) {
    VEL_REQUIRE_JDK();
    test::TempDir temp;
    auto build = test::CompileJava(temp.path() / "java", {{"Plain.java", "public class Plain { int twice(int x) { return 2 * x; } }"}}, {});
    ASSERT_TRUE(build.ok) << build.error;
    const auto original = test::ReadBytes(build.classes.at(0));
    fs::path named_vel = temp.path() / "Plain.vel";
    fs::copy_file(build.classes.at(0), named_vel);
    fs::path linked = temp.path() / "linked" / "Plain.class";
    fs::create_directories(linked.parent_path());
    fs::copy_file(build.classes.at(0), linked);
    fs::create_symlink(linked, linked.parent_path() / "Plain.vel");
    for (const fs::path& path : {named_vel, linked}) {
        SCOPED_TRACE(path.string());
        auto run = test::RunCommand({kVellmora, "/rdi", path.string()});
        EXPECT_EQ(run.exit_code, 1) << run.output;
        fs::path listing = path;
        listing.replace_extension(".vel");
        EXPECT_TRUE(run.output.ends_with("\nThe disassembled output file " + listing.string() +
                                         " is the input class file.\n"))
            << run.output;
        EXPECT_EQ(test::ReadBytes(path), original);
    }
    EXPECT_TRUE(fs::is_symlink(linked.parent_path() / "Plain.vel"));
}

// On the old class-file version and on the new one, whose string concatenation in `compute` is an
// invokedynamic call.
class RestoreCommandDebugger : public ::testing::TestWithParam<Variant> {};

TEST_P(RestoreCommandDebugger, TheDebuggerStepsThroughTheListing) {
    VEL_REQUIRE_JDK();
    const RestoredProgram& program = Restored(GetParam());
    const fs::path classes = program.ClassFolder();
    auto jdb = test::JdkTool("jdb");
    if (!jdb) GTEST_SKIP() << "no jdb on this machine";
    test::ExpectDebuggerStepsThroughListing(*jdb, classes);
}

INSTANTIATE_TEST_SUITE_P(Compilations, RestoreCommandDebugger, ::testing::Values(kVariants[0], kVariants[3]),
                         [](const ::testing::TestParamInfo<Variant>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vel
