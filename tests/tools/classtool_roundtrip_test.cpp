#include <gtest/gtest.h>

#include <filesystem>

#include "java_build.h"

namespace vel {
namespace {

namespace fs = std::filesystem;

const std::string kClasstool = std::string(VELLMORA_PROGRAM_DIR) + "/classtool";

TEST(ClasstoolRoundTrip, ReportsFailuresAndSummary) {
    VEL_REQUIRE_JDK();
    test::TempDir temp;
    auto build = test::CompileJava(temp.path() / "java",
                                   {{"p/A.java", "package p; public class A { int x = 5; class B {} }"},
                                    {"p/Lambda.java", "package p; public class Lambda { Runnable r = () -> {}; }"}},
                                   {"--release", "8"});
    ASSERT_TRUE(build.ok) << build.error;
    fs::path dir = temp.path() / "java" / "classes";
    // A truncated copy of A.
    auto bytes = test::ReadBytes(dir / "p" / "A.class");
    bytes.resize(bytes.size() / 2);
    test::WriteBytes(dir / "p" / "Cut.class", bytes);
    // A copy of A with bytes after the end of the class: the class comes back, the file does not.
    auto trailing = test::ReadBytes(dir / "p" / "A.class");
    trailing.insert(trailing.end(), 12, 0x5A);
    test::WriteBytes(dir / "p" / "Trailing.class", trailing);

    auto all = test::RunCommand({kClasstool, "roundtrip", dir.string()});
    EXPECT_EQ(all.exit_code, 1);
    // A, A$B and the lambda class (method handle, method type and invokedynamic constants) pass;
    // Cut fails.
    EXPECT_NE(all.output.find((dir / "p" / "Cut.class").string() + ": The file ends too early: the item at offset "),
              std::string::npos)
        << all.output;
    EXPECT_NE(all.output.find((dir / "p" / "Trailing.class").string() +
                              ": 12 bytes follow the end of the class. They are not part of it, the JVM refuses the "
                              "file with them, and saving leaves them out.\n"),
              std::string::npos)
        << all.output;
    EXPECT_EQ(all.output.find("Lambda.class"), std::string::npos) << all.output;
    EXPECT_NE(all.output.find("\n3 passed, 2 failed\n"), std::string::npos) << all.output;

    auto good = test::RunCommand({kClasstool, "roundtrip", (dir / "p" / "A.class").string()});
    EXPECT_EQ(good.exit_code, 0);
    EXPECT_EQ(good.output, "1 passed, 0 failed\n");
}

// Every class of java.base, module-info and the classes with lambdas, records and string
// concatenation included, comes back byte for byte.
TEST(ClasstoolRoundTrip, EveryJavaBaseClass) {
    test::TempDir temp;
    auto extract = test::ExtractJdkClasses(temp.path(), "regex:/java.base/.*");
    if (!extract.skip_reason.empty()) GTEST_SKIP() << extract.skip_reason;
    ASSERT_TRUE(extract.error.empty()) << extract.error;
    auto run = test::RunCommand({kClasstool, "roundtrip", temp.path().string()});
    EXPECT_EQ(run.exit_code, 0) << run.output.substr(0, 4000);
    EXPECT_NE(run.output.find(" passed, 0 failed\n"), std::string::npos);
}

}  // namespace
}  // namespace vel
