// `vellmora /rdi` on files that are not plain class files: a name that is no UTF-8, bytes after the
// end of the class, and a jar named as a class.

#include <gtest/gtest.h>

#include <algorithm>

#include "java_build.h"
#include "rdi_support.h"

namespace vel {
namespace {

namespace fs = std::filesystem;

using test::kVellmora;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The argument's bytes name the class, and the listing gets the same name with ".vel": both
// written there, none under a name made of the shown text.
TEST(RestoreCommandFiles, AFileNameThatIsNoUtf8IsRestoredInPlace) {
    VEL_REQUIRE_JDK();
    test::TempDir temp;
    auto build = test::CompileJava(temp.path() / "java", {{"Odd.java", "public class Odd { int twice(int x) { return 2 * x; } }"}},
                                   {"--release", "8", "-g:none"});
    ASSERT_TRUE(build.ok) << build.error;
    const fs::path folder = temp.path() / "odd";
    fs::create_directories(folder);
    const fs::path klass = folder / "Caf\xE9 \xFF.class";
    fs::copy_file(build.classes.at(0), klass);
    auto run = test::RunCommand({kVellmora, "/rdi", klass.string()});
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_TRUE(Contains(run.output, "Restoring Debug Info for: " + klass.string() + "...\n")) << run.output;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().native());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Caf\xE9 \xFF.class", "Caf\xE9 \xFF.vel"}));
    // The JDK may not take such a name from its command line: it reads a copy.
    const fs::path copy = temp.path() / "Odd.class";
    fs::copy_file(klass, copy);
    auto javap = test::RunCommand({*test::JdkTool("javap"), "-l", "-p", copy.string()});
    EXPECT_EQ(javap.exit_code, 0) << javap.output;
    EXPECT_TRUE(Contains(javap.output, "LineNumberTable:")) << javap.output;
}

// Bytes after the class are no part of it and the JVM refuses the file with them: /rdi says how
// many there are and saves the class without them, which the JVM then loads.
TEST(RestoreCommandFiles, BytesAfterTheClassAreNamedAndLeftOut) {
    VEL_REQUIRE_JDK();
    test::TempDir temp;
    auto build = test::CompileJava(temp.path() / "java",
                                   {{"Tail.java", "public class Tail { public static void main(String[] a) { "
                                                  "System.out.println(\"tail \" + a.length); } }"}},
                                   {"--release", "8"});
    ASSERT_TRUE(build.ok) << build.error;
    const fs::path klass = build.classes.at(0);
    auto bytes = test::ReadBytes(klass);
    const std::size_t class_size = bytes.size();
    bytes.insert(bytes.end(), 12, 0xEE);
    test::WriteBytes(klass, bytes);
    auto refused = test::RunCommand({*test::JdkTool("java"), "-cp", build.classes_dir.string(), "Tail"});
    ASSERT_NE(refused.exit_code, 0) << "the JVM loads no class with bytes after its end";

    auto run = test::RunCommand({kVellmora, "/rdi", klass.string()});
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_TRUE(Contains(run.output, "\n12 bytes follow the end of the class. They are not part of it, the JVM "
                                     "refuses the file with them, and saving leaves them out.\n"))
        << run.output;
    EXPECT_TRUE(Contains(run.output, "Debug Info restored successfully.")) << run.output;
    EXPECT_GE(test::ReadBytes(klass).size(), class_size) << "the class is saved, with line numbers added";
    auto runs = test::RunCommand({*test::JdkTool("java"), "-Xverify:all", "-cp", build.classes_dir.string(), "Tail"});
    EXPECT_EQ(runs.exit_code, 0) << runs.output;
    EXPECT_EQ(runs.output, "tail 0\n");
}

TEST(RestoreCommandFiles, AJarIsNamedAsOneAndLeftAlone) {
    VEL_REQUIRE_JDK();
    test::TempDir temp;
    auto build = test::CompileJava(temp.path() / "java", {{"A.java", "public class A {}"}}, {});
    ASSERT_TRUE(build.ok) << build.error;
    fs::path jar = temp.path() / "Archive.class";
    auto made = test::RunCommand({*test::JdkTool("jar"), "cf", jar.string(), "-C", build.classes_dir.string(), "."});
    ASSERT_EQ(made.exit_code, 0) << made.output;
    const auto original = test::ReadBytes(jar);
    auto run = test::RunCommand({kVellmora, "/rdi", jar.string()});
    EXPECT_EQ(run.exit_code, 1) << run.output;
    EXPECT_TRUE(Contains(run.output, "This is not a class file: it does not start with the magic number CAFEBABE but "
                                     "with 50 4B 03 04: it is a zip archive, as a .jar file is. Open it as a jar "
                                     "archive, not as a class"))
        << run.output;
    EXPECT_EQ(test::ReadBytes(jar), original);
    EXPECT_FALSE(fs::exists(temp.path() / "Archive.vel"));
}

}  // namespace
}  // namespace vel
