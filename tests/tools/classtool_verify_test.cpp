// classtool verify: classes javac made pass; classes whose bytes were changed are refused with the
// method, offset and reason the JVM gives when it refuses them; a class whose check needs a class
// that is on no path is unknown until the class path provides it; bad command lines.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "base/plain_text.h"
#include "java_build.h"

namespace vel {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

const std::string kClasstool = std::string(VELLMORA_PROGRAM_DIR) + "/classtool";

// Classes whose checks need the hierarchy: a Square passed where a Base and a Shape are expected,
// a loop, a switch, a try with a catch, a lambda.
const std::map<std::string, std::string> kProgram = {
    {"p/Base.java", "package p; public class Base { int size() { return 1; } }"},
    {"p/Shape.java", "package p; public interface Shape { double area(); }"},
    {"p/Square.java", "package p; public class Square extends Base implements Shape { public double area() { return 4; } }"},
    {"p/Main.java",
     "package p; import java.util.*;\n"
     "public class Main {\n"
     "  static Base pick(boolean square) { return square ? new Square() : new Base(); }\n"
     "  static double total(List<? extends Shape> shapes) { double t = 0; for (Shape s : shapes) t += s.area(); return t; }\n"
     "  static String name(int i) { switch (i) { case 1: return \"one\"; case 7: return \"seven\"; default: return \"many\"; } }\n"
     "  static int parse(String s) { try { return Integer.parseInt(s); } catch (NumberFormatException e) { return -1; } }\n"
     "  public static void main(String[] a) {\n"
     "    Runnable r = () -> System.out.println(pick(a.length > 0).size() + total(List.of(new Square())));\n"
     "    r.run(); System.out.println(name(parse(\"7\")));\n"
     "  }\n"
     "}"},
};
const std::string kBroken =
    "package p; public class Broken { public static void main(String[] a) { if (a.length > 0) System.out.println(\"x\"); } }";

// What the JVM says of a class it refuses: "p/Broken.main([Ljava/lang/String;)V offset 2: Expecting
// a stackmap frame at branch target 13", from its VerifyError's message and location.
std::string JvmRefusal(const fs::path& classes, const std::string& main) {
    auto run = test::RunCommand({*test::JdkTool("java"), "-Xverify:all", "-cp", classes.string(), main});
    std::smatch reason, location;
    const bool refused = std::regex_search(run.output, reason, std::regex("VerifyError: ([^\n]*)")) &&
                         std::regex_search(run.output, location, std::regex("Location:\n +([^ ]+) @([0-9]+):"));
    EXPECT_TRUE(refused) << run.output;
    return refused ? location[1].str() + " offset " + location[2].str() + ": " + reason[1].str() : run.output;
}

Bytes Replaced(Bytes bytes, const Bytes& from, const Bytes& to) {
    auto at = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
    EXPECT_NE(at, bytes.end());
    if (at != bytes.end()) std::copy(to.begin(), to.end(), at);
    return bytes;
}

Bytes Text(std::string_view text) { return Bytes(text.begin(), text.end()); }

class ClasstoolVerify : public ::testing::Test {
protected:
    void SetUp() override { VEL_REQUIRE_JDK(); }

    test::TempDir temp_;
};

// Every class of a javac program passes, given as a folder, a jar, or one class of the jar.
TEST_F(ClasstoolVerify, ClassesOfJavacPass) {
    auto build = test::CompileJavaShared(kProgram, {});
    ASSERT_TRUE(build.ok) << build.error;
    const fs::path jar = temp_.path() / "app.jar";
    auto made = test::RunCommand({*test::JdkTool("jar"), "--create", "--file", jar.string(), "-C", build.classes_dir.string(), "."});
    ASSERT_EQ(made.exit_code, 0) << made.output;
    const std::string all = std::to_string(build.classes.size()) + " passed, 0 failed, 0 unknown\n";
    const struct {
        std::string path, output;
    } cases[] = {
        {build.classes_dir.string(), all},
        {jar.string(), all},
        {jar.string() + "!p/Main.class", "1 passed, 0 failed, 0 unknown\n"},
    };
    for (const auto& c : cases) {
        auto run = test::RunCommandSeparately({kClasstool, "verify", c.path});
        EXPECT_EQ(run.exit_code, 0) << c.path << "\n" << run.errors;
        EXPECT_EQ(run.out, c.output) << c.path;
        EXPECT_EQ(run.errors, "") << c.path;
    }
}

// A class made broken by changing its bytes is refused at the place and for the reason the JVM
// gives; the classes beside it still pass.
TEST_F(ClasstoolVerify, ChangedBytesAreRefusedAsTheJvmRefusesThem) {
    auto build = test::CompileJava(temp_.path() / "java", {{"p/Broken.java", kBroken}, {"p/Base.java", kProgram.at("p/Base.java")}}, {});
    ASSERT_TRUE(build.ok) << build.error;
    const fs::path broken = build.classes_dir / "p" / "Broken.class";
    const Bytes original = test::ReadBytes(broken);
    // The code of main starts aload_0, arraylength, ifle +11.
    const Bytes branch = {0x2A, 0xBE, 0x9E, 0x00, 0x0B};
    const struct {
        const char* what;
        Bytes bytes;
    } mutants[] = {
        {"frames no longer found", Replaced(original, Text("StackMapTable"), Text("StackMapTablf"))},
        {"branch past the code", Replaced(original, branch, {0x2A, 0xBE, 0x9E, 0x00, 0x0C})},
        {"branch into an instruction", Replaced(original, branch, {0x2A, 0xBE, 0x9E, 0x00, 0x07})},
        {"an int loaded from the array's local", Replaced(original, branch, {0x1A, 0xBE, 0x9E, 0x00, 0x0B})},
    };
    for (const auto& mutant : mutants) {
        SCOPED_TRACE(mutant.what);
        test::WriteBytes(broken, mutant.bytes);
        const std::string refusal = JvmRefusal(build.classes_dir, "p.Broken");
        auto run = test::RunCommandSeparately({kClasstool, "verify", build.classes_dir.string()});
        EXPECT_EQ(run.exit_code, 1) << run.errors;
        EXPECT_EQ(run.out, refusal + "\n1 passed, 1 failed, 0 unknown\n");
    }
}

// A check that needs a class no path has is unknown, and counts as not failed; the class path that
// has it lets the class pass. Elements of the class path that give nothing are named.
TEST_F(ClasstoolVerify, ClassOnNoPathIsUnknownUntilTheClassPathHasIt) {
    auto build = test::CompileJava(temp_.path() / "java",
                                   {{"p/Base.java", kProgram.at("p/Base.java")},
                                    {"q/Lost.java", "package q; public class Lost extends p.Base {}"},
                                    {"p/User.java", "package p; public class User { static Base widen(q.Lost l) { return l; } }"}},
                                   {});
    ASSERT_TRUE(build.ok) << build.error;
    const fs::path lib = temp_.path() / "lib";
    fs::create_directories(lib / "q");
    fs::rename(build.classes_dir / "q" / "Lost.class", lib / "q" / "Lost.class");
    const std::string classes = build.classes_dir.string();

    auto unknown = test::RunCommandSeparately({kClasstool, "verify", classes});
    EXPECT_EQ(unknown.exit_code, 0) << unknown.errors;
    EXPECT_TRUE(std::regex_match(unknown.out, std::regex("p/User\\.widen\\(Lq/Lost;\\)Lp/Base; offset [0-9]+: unknown: [^\n]*q/Lost[^\n]*\n"
                                                         "1 passed, 0 failed, 1 unknown\n")))
        << unknown.out;

    const std::string missing = (temp_.path() / "missing.jar").string();
    const std::string class_path = missing + ":" + lib.string();
    for (const auto& arguments : {std::vector<std::string>{"--classpath", class_path, classes},
                                  std::vector<std::string>{classes, "--classpath=" + class_path}}) {
        std::vector<std::string> command = {kClasstool, "verify"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        auto known = test::RunCommandSeparately(command);
        EXPECT_EQ(known.exit_code, 0) << known.errors;
        EXPECT_EQ(known.out, "2 passed, 0 failed, 0 unknown\n");
        EXPECT_TRUE(known.errors.starts_with("classtool verify: " + missing + ": ")) << known.errors;
    }
}

// What cannot be read, and a class file the JVM refuses for bytes after its end, fail; a command
// line without a path or with an unknown option is refused with the usage.
TEST_F(ClasstoolVerify, UnreadableClassesFailAndBadCommandLinesAreRefused) {
    auto build = test::CompileJavaShared({{"p/Base.java", kProgram.at("p/Base.java")}}, {});
    ASSERT_TRUE(build.ok) << build.error;
    const fs::path trailing = temp_.path() / "Trailing.class";
    Bytes with_more = test::ReadBytes(build.classes_dir / "p" / "Base.class");
    with_more.insert(with_more.end(), {0, 0, 0});
    test::WriteBytes(trailing, with_more);
    const fs::path text = temp_.path() / "notes.class";
    test::WriteBytes(text, Text("not a class"));
    const fs::path none = temp_.path() / "none.class";
    auto run = test::RunCommandSeparately({kClasstool, "verify", text.string(), none.string(), trailing.string()});
    EXPECT_EQ(run.exit_code, 1);
    const auto lines = SplitLines(run.out);
    ASSERT_EQ(lines.size(), 4u) << run.out;
    EXPECT_TRUE(lines[0].starts_with(text.string() + ": cannot be loaded: ")) << lines[0];
    EXPECT_TRUE(lines[1].starts_with(none.string() + ": cannot be loaded: ")) << lines[1];
    EXPECT_TRUE(lines[2].starts_with(trailing.string() + ": 3 bytes follow the end of the class.")) << lines[2];
    EXPECT_EQ(lines[3], "0 passed, 3 failed, 0 unknown");

    for (const auto& arguments : {std::vector<std::string>{}, std::vector<std::string>{"--classpath", "x.jar"},
                                  std::vector<std::string>{"--bogus", text.string()}, std::vector<std::string>{"--classpath"}}) {
        std::vector<std::string> command = {kClasstool, "verify"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        auto refused = test::RunCommandSeparately(command);
        EXPECT_EQ(refused.exit_code, 2);
        EXPECT_EQ(refused.out, "");
        EXPECT_NE(refused.errors.find("usage: classtool verify [--classpath PATHS] PATH..."), std::string::npos) << refused.errors;
    }
}

}  // namespace
}  // namespace vel
