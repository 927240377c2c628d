// Classes in memory, chains of sources and class path strings, over classes compiled by javac and
// packed by the jar tool.

#include <gtest/gtest.h>

#include <filesystem>

#include "java_build.h"
#include "verify/archive_classes.h"
#include "verify/class_path.h"
#include "verify/jdk_classes.h"

namespace vel {
namespace {

namespace fs = std::filesystem;

const ClassSummary kSquareOfBase{"p/Square", "p/Base", {}, false};
const ClassSummary kSquareRunnable{"p/Square", "java/lang/Object", {"java/lang/Runnable"}, false};

// Two jars that both hold a p/Square, each a different one.
class ClassPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        VEL_REQUIRE_JDK();
        base_ = test::CompileJavaShared({{"p/Base.java", "package p; public class Base {}"},
                                         {"p/Square.java", "package p; public class Square extends Base {}"}},
                                        {});
        ASSERT_TRUE(base_.ok) << base_.error;
        auto runnable = test::CompileJavaShared(
            {{"p/Square.java", "package p; public class Square implements Runnable { public void run() {} }"}}, {});
        ASSERT_TRUE(runnable.ok) << runnable.error;
        MakeJar(base_.classes_dir, one_);
        MakeJar(runnable.classes_dir, two_);
    }

    void MakeJar(const fs::path& classes, const fs::path& jar) {
        auto run = test::RunCommand({*test::JdkTool("jar"), "--create", "--file", jar.string(), "-C", classes.string(), "."});
        ASSERT_EQ(run.exit_code, 0) << run.output;
    }

    test::TempDir temp_;
    test::JavaBuild base_;
    fs::path one_ = temp_.path() / "one.jar";
    fs::path two_ = temp_.path() / "two.jar";
};

// The first source that has a class provides it: the class in memory (as edited) before the jar,
// the jar before the JDK.
TEST_F(ClassPathTest, ChainAsksItsSourcesInOrder) {
    const ClassSummary edited{"p/Square", "p/Other", {}, false};
    // Of two summaries of one name, the first counts.
    auto memory = std::make_shared<ClassesInMemory>(std::vector<ClassSummary>{edited, kSquareRunnable});
    ClassChain chain({memory, nullptr, std::make_shared<ArchiveClasses>(one_, ClassLayout::kClassPath), InstalledJdkClasses()});
    EXPECT_EQ(chain.Find("p/Square"), edited);
    EXPECT_EQ(chain.Find("p/Base"), (ClassSummary{"p/Base", "java/lang/Object", {}, false}));
    EXPECT_EQ(chain.Find("java/lang/Thread"),
              (ClassSummary{"java/lang/Thread", "java/lang/Object", {"java/lang/Runnable"}, false}));
    EXPECT_EQ(chain.Find("p/Missing"), std::nullopt);
    EXPECT_EQ(ClassChain().Find("java/lang/Object"), std::nullopt);
}

// Jars, "folder/*" and folders in the order the string names them; elements that provide no class
// are named with the reason.
TEST_F(ClassPathTest, StringNamesJarsFoldersAndWildcardsInOrder) {
    const fs::path lib = temp_.path() / "lib";
    fs::create_directory(lib);
    fs::copy_file(two_, lib / "a.JAR");
    fs::copy_file(one_, lib / "b.jar");
    test::WriteBytes(lib / "notes.txt", {'h', 'i'});
    const fs::path plain_class = base_.classes_dir / "p" / "Base.class";
    const std::string missing = (temp_.path() / "missing.jar").string();
    const std::string no_folder = (temp_.path() / "none" / "*").string();

    const struct {
        std::string class_path;
        std::size_t sources;
        std::optional<ClassSummary> square;
        std::vector<std::string> problems_from;  // each problem starts with one of these, in order
    } cases[] = {
        {one_.string() + ":" + two_.string(), 2, kSquareOfBase, {}},
        {two_.string() + ":" + one_.string(), 2, kSquareRunnable, {}},
        {":" + (lib / "*").string() + "::", 2, kSquareRunnable, {}},
        {base_.classes_dir.string(), 1, kSquareOfBase, {}},
        {missing + ":" + plain_class.string() + ":" + two_.string(), 1, kSquareRunnable,
         {missing + ": ", plain_class.string() + ": "}},
        {no_folder, 0, std::nullopt, {no_folder + ": "}},
        {"", 0, std::nullopt, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.class_path);
        ClassPath parsed = ParseClassPath(c.class_path);
        EXPECT_EQ(parsed.sources.size(), c.sources);
        EXPECT_EQ(ClassChain(parsed.sources).Find("p/Square"), c.square);
        ASSERT_EQ(parsed.problems.size(), c.problems_from.size());
        for (std::size_t i = 0; i < parsed.problems.size(); ++i) {
            EXPECT_TRUE(parsed.problems[i].starts_with(c.problems_from[i])) << parsed.problems[i];
            EXPECT_GT(parsed.problems[i].size(), c.problems_from[i].size()) << "no reason given";
        }
    }
}

}  // namespace
}  // namespace vel
