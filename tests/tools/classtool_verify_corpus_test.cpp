// No false alarm: classtool verify refuses no class of the JDK's java.base and of the library jars
// the suite installs, all of which the JVM loads. A check that needs a class on no path (a jar's
// optional dependencies) is unknown, which is no failure; the figures are printed.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "base/plain_text.h"
#include "java_build.h"

namespace vel {
namespace {

namespace fs = std::filesystem;

const std::string kClasstool = std::string(VELLMORA_PROGRAM_DIR) + "/classtool";

// The packages of scripts/setup.sh that put library jars into /usr/share/java.
const std::vector<std::string> kLibraryPackages = {"libasm-java", "libcommons-lang3-java", "libguava-java"};

struct Counts {
    std::size_t passed = 0, failed = 0, unknown = 0;
};

std::size_t ClassEntries(const fs::path& archive) {
    auto run = test::RunCommand(
        {"python3", "-c", "import sys, zipfile; print(sum(n.endswith('.class') for n in zipfile.ZipFile(sys.argv[1]).namelist()))",
         archive.string()});
    EXPECT_EQ(run.exit_code, 0) << run.output;
    return run.exit_code == 0 ? std::stoul(run.output) : 0;
}

// Runs classtool verify and reads its last line; every class of `archive` must be counted, none
// failed.
Counts VerifyArchive(const fs::path& archive, const std::string& class_path) {
    std::vector<std::string> command = {kClasstool, "verify", archive.string()};
    if (!class_path.empty()) command.insert(command.begin() + 2, {"--classpath", class_path});
    auto run = test::RunCommandSeparately(command);
    EXPECT_EQ(run.exit_code, 0) << archive << "\n" << run.out.substr(0, 8000) << run.errors;
    Counts counts;
    const auto lines = SplitLines(run.out);
    const std::string last = lines.empty() ? "" : std::string(lines.back());
    EXPECT_EQ(std::sscanf(last.c_str(), "%zu passed, %zu failed, %zu unknown", &counts.passed, &counts.failed, &counts.unknown), 3)
        << last;
    EXPECT_EQ(counts.failed, 0u) << archive;
    EXPECT_EQ(counts.passed + counts.failed + counts.unknown, ClassEntries(archive)) << archive;
    std::printf("%s: %s\n", archive.filename().c_str(), last.c_str());
    return counts;
}

// The jars of the library packages in /usr/share/java, each file once (its versioned name and its
// plain one are links to one file).
std::vector<fs::path> LibraryJars() {
    std::vector<std::string> command = {"dpkg-query", "-L"};
    command.insert(command.end(), kLibraryPackages.begin(), kLibraryPackages.end());
    auto listed = test::RunCommandSeparately(command);
    EXPECT_EQ(listed.exit_code, 0) << listed.errors;
    std::set<fs::path> jars;
    for (std::string_view line : SplitLines(listed.out)) {
        if (line.starts_with("/usr/share/java/") && line.ends_with(".jar")) jars.insert(fs::canonical(fs::path(line)));
    }
    return {jars.begin(), jars.end()};
}

TEST(ClasstoolVerifyCorpus, EveryClassOfJavaBasePasses) {
    VEL_REQUIRE_JDK();
    const fs::path home = fs::canonical(*test::JdkTool("javac")).parent_path().parent_path();
    const Counts counts = VerifyArchive(home / "jmods" / "java.base.jmod", {});
    EXPECT_GT(counts.passed, 5000u);
    // java.base needs only itself, and the JDK's classes are on the path.
    EXPECT_EQ(counts.unknown, 0u);
}

// Each jar with the others on its class path, as a program would have them; what a jar needs
// beyond them (another library's annotations, say) is unknown, not failed.
TEST(ClasstoolVerifyCorpus, EveryClassOfTheLibraryJarsPasses) {
    VEL_REQUIRE_JDK();
    const std::vector<fs::path> jars = LibraryJars();
    ASSERT_GE(jars.size(), kLibraryPackages.size());
    Counts total;
    for (const fs::path& jar : jars) {
        std::string class_path;
        for (const fs::path& other : jars) {
            if (other == jar) continue;
            class_path += (class_path.empty() ? "" : ":") + other.string();
        }
        const Counts counts = VerifyArchive(jar, class_path);
        total.passed += counts.passed;
        total.unknown += counts.unknown;
    }
    std::printf("all jars: %zu passed, %zu unknown\n", total.passed, total.unknown);
    EXPECT_GT(total.passed, 2500u);
}

}  // namespace
}  // namespace vel
