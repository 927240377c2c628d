/*
 * Installs the built program into a temporary prefix with CMake and inspects the result: the
 * program folder, the link in bin, the manual, the optional parts, the menu entry and the icon. It
 * then compiles a small class and runs the installed program on it through the link, which needs a
 * JDK; without one the test is skipped only after the layout checks have run.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "app_test_support.h"
#include "java_build.h"

namespace vel {
namespace {

namespace fs = std::filesystem;

// Directories usually pass the X_OK check as well, so the path must also be a regular file.
bool IsExecutableFile(const fs::path& path) { return fs::is_regular_file(path) && access(path.c_str(), X_OK) == 0; }

TEST(Install, MakesOneProgramFolderWithALinkAndAMenuEntry) {
    test::TempDir prefix;
    auto result = test::RunCommand({VELLMORA_CMAKE_COMMAND, "--install", VELLMORA_BINARY_DIR, "--prefix",
                                    prefix.path().string()});
    ASSERT_EQ(result.exit_code, 0) << result.output;

    fs::path folder = prefix.path() / "lib" / "vellmora";
    EXPECT_TRUE(IsExecutableFile(folder / "vellmora"));
    ASSERT_TRUE(fs::is_symlink(prefix.path() / "bin" / "vellmora"));
    // The target is relative to bin, so the link still works when the whole prefix is moved.
    EXPECT_EQ(fs::read_symlink(prefix.path() / "bin" / "vellmora"), "../lib/vellmora/vellmora");
    EXPECT_TRUE(fs::equivalent(prefix.path() / "bin" / "vellmora", folder / "vellmora"));
    EXPECT_EQ(test::ReadText(folder / "help" / "index.html"),
              test::ReadText(fs::path(VELLMORA_SOURCE_DIR) / "resources" / "help" / "index.html"));

    // Whatever the build put next to the program goes with it.
    fs::path program_dir = VELLMORA_PROGRAM_DIR;
    // The build decides what is required here: a library or data file that it did not produce is
    // not asked for.
    for (const auto& entry : fs::directory_iterator(program_dir)) {
        std::string name = entry.path().filename().string();
        if ((name.starts_with("libPyVEL3") && name.ends_with(".so")) || name == "jvmspec.dat") {
            EXPECT_TRUE(fs::exists(folder / name)) << name;
        }
    }
    if (fs::is_directory(program_dir / "scripts")) {
        for (const auto& entry : fs::directory_iterator(program_dir / "scripts")) {
            EXPECT_TRUE(fs::exists(folder / "scripts" / entry.path().filename())) << entry.path();
        }
    }

    std::string menu_entry = test::ReadText(prefix.path() / "share" / "applications" / "vellmora.desktop");
    // The leading line break makes sure that Exec starts its line. The path is quoted so that a
    // prefix with spaces stays one argument, and %f is where the desktop puts the chosen file.
    EXPECT_NE(menu_entry.find("\nExec=\"" + (prefix.path() / "bin" / "vellmora").string() + "\" %f\n"),
              std::string::npos) << menu_entry;
    EXPECT_NE(menu_entry.find("\nIcon=vellmora\n"), std::string::npos);
    EXPECT_TRUE(fs::is_regular_file(prefix.path() / "share" / "icons" / "hicolor" / "scalable" / "apps" / "vellmora.svg"));

    // The installed program runs through its link: the window-less mode restores a real class.
    if (!test::JdkTool("javac")) GTEST_SKIP() << "no JDK (javac) on this machine to make a class file";
    auto build = test::CompileJava(prefix.path() / "java", {{"A.java", "class A { int twice(int x) { return 2 * x; } }"}},
                                   {"--release", "8"});
    ASSERT_TRUE(build.ok) << build.error;
    auto run = test::RunCommand({(prefix.path() / "bin" / "vellmora").string(), "/rdi", build.classes.at(0).string()});
    EXPECT_EQ(run.exit_code, 0) << run.output;
    // The output is expected beside its input, with only the extension changed: A.class gives
    // A.vel.
    EXPECT_TRUE(fs::exists(fs::path(build.classes.at(0)).replace_extension(".vel"))) << run.output;
}

}  // namespace
}  // namespace vel
