// `classtool refs FILE INDEX`: the caption and the lines of the references list, in UTF-8, and its
// failures.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "java_build.h"
#include "model/attribute_types.h"
#include "model/class_file.h"

namespace vel {
namespace {

namespace fs = std::filesystem;

const std::string kClasstool = std::string(VELLMORA_PROGRAM_DIR) + "/classtool";

class ClasstoolRefsTest : public testing::Test {
protected:
    void SetUp() override {
        VEL_REQUIRE_JDK();
        // The field's name is not ASCII, to show that lines are written as UTF-8.
        auto build = test::CompileJava(temp_.path() / "java",
                                       {{"p/A.java", "package p; public class A implements Runnable {"
                                                     "  static final String GR\\u00dcSSE = \"hello\";"
                                                     "  public void run() { System.out.println(\"hello\"); } }"}},
                                       {"--release", "8"});
        ASSERT_TRUE(build.ok) << build.error;
        file_ = temp_.path() / "java" / "classes" / "p" / "A.class";
        ASSERT_TRUE(klass_.LoadFromBytes(test::ReadBytes(file_), u"A.class"));
        for (std::size_t n = 1; n < klass_.Pool().size(); ++n) {
            const auto* string = ConstantAs<CONSTANT_U16_info>(klass_.Pool(), n, kTagString);
            if (string && TextOfFirstValue(string, klass_.Pool()) == u"hello") hello_ = std::to_string(n);
        }
        ASSERT_FALSE(hello_.empty());
    }

    test::CommandResult Refs(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {kClasstool, "refs"};
        argv.insert(argv.end(), args.begin(), args.end());
        return test::RunCommand(argv);
    }

    test::TempDir temp_;
    fs::path file_;
    CClassFile klass_{nullptr};
    std::string hello_;  // the String "hello"
};

TEST_F(ClasstoolRefsTest, PrintsTheCaptionAndOneLinePerPlace) {
    auto run = Refs({file_.string(), hello_});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.output,
              "References (2)\n"
              "Field: GR\xC3\x9C" "SSE, attribute: ConstantValue\n"
              "Method: run, attribute: Code, bytecode@00000003\n");

    auto none = Refs({file_.string(), "65535"});
    EXPECT_EQ(none.exit_code, 0);
    EXPECT_EQ(none.output, "References (0)\n");
}

TEST_F(ClasstoolRefsTest, Failures) {
    for (const char* index : {"65536", "-1", "x", "1x", ""}) {
        auto run = Refs({file_.string(), index});
        EXPECT_EQ(run.exit_code, 2) << index;
        EXPECT_NE(run.output.find("usage: classtool refs FILE INDEX"), std::string::npos) << run.output;
    }
    EXPECT_EQ(Refs({file_.string()}).exit_code, 2);

    auto missing = Refs({(temp_.path() / "none.class").string(), "1"});
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_NE(missing.output.find("none.class: cannot be loaded: The file cannot be opened: No such file or directory.\n"),
              std::string::npos)
        << missing.output;

}

// A method whose last instruction is replaced by an undefined opcode: its code is searched up to
// there, every place is still listed, and a last line names the method and where its code could
// not be searched (exit code 1: the list is not the whole answer).
TEST_F(ClasstoolRefsTest, CodeThatCannotBeDecodedIsNamed) {
    auto* code = FindCodeAttribute(*klass_.Methods().back());
    ASSERT_NE(code, nullptr);
    code->Code().back() = 0xCB;  // the return
    const std::size_t last = code->Code().size() - 1;
    auto bytes = klass_.Serialize();
    ASSERT_TRUE(bytes);
    fs::path broken = temp_.path() / "Broken.class";
    test::WriteBytes(broken, *bytes);
    char fault[16];
    std::snprintf(fault, sizeof fault, "%08zX", last);
    auto run = Refs({broken.string(), hello_});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.output, "References (2, 1 not searched)\n"
                          "Field: GR\xC3\x9C" "SSE, attribute: ConstantValue\n"
                          "Method: run, attribute: Code, bytecode@00000003\n"
                          "Not searched (cannot be decoded from here): Method: run, attribute: Code, bytecode@" +
                              std::string(fault) + "\n");
}

}  // namespace
}  // namespace vel
