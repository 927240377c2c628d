/*
 * Runs the built classtool program with `dump` and judges it from outside, by its exit code and
 * the text it prints. Inputs are made in a temporary directory: classes compiled from Java source,
 * byte sequences written by hand, or classes extracted from the JDK. The small cases look for
 * exact pieces of the output, while the JDK case reads the output line by line and counts classes,
 * instructions and instructions without text. Exit code 0 means that everything was dumped, 1 that
 * something could not be loaded, 2 that no path was given.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sstream>

#include "java_build.h"

namespace vel {
namespace {

namespace fs = std::filesystem;

const std::string kClasstool = std::string(VELLMORA_PROGRAM_DIR) + "/classtool";

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The checks match pieces of the dump, not the whole of it, and leave out constant pool indexes
// and code offsets, because javac chooses those.
TEST(ClasstoolDump, PrintsTheTextsOfAClass) {
    VEL_REQUIRE_JDK();
    test::TempDir temp;
    // The doubled backslashes leave Java unicode escapes in the source, so javac builds the
    // special characters itself and the encoding of the source file plays no part.
    auto build = test::CompileJava(temp.path() / "java",
                                   {{"p/A.java",
                                     "package p;\n"
                                     "public class A implements Runnable {\n"
                                     "    private static final long serialVersionUID = -1L;\n"
                                     "    public static void main(String[] args) { System.out.println(\"h\\u00e9\"); }\n"
                                     "    static final String ODD = \"smile \\uD83D\\uDE00 nul[\\u0000] lone[\\uDE00]\";\n"
                                     "    static final double PI = Math.PI;\n"
                                     "    public void run() { int[][] m = new int[2][3]; }\n"
                                     "}\n"}},
                                   {"--release", "8"});
    ASSERT_TRUE(build.ok) << build.error;
    fs::path a = temp.path() / "java" / "classes" / "p" / "A.class";
    auto run = test::RunCommand({kClasstool, "dump", a.string()});
    EXPECT_EQ(run.exit_code, 0) << run.output;
    const std::string& out = run.output;
    // Major version 52 follows from `--release 8`; another release value changes this line.
    EXPECT_TRUE(Contains(out, "file: " + a.string() + "\nmagic: CAFEBABE\nminor_version: 0\nmajor_version: 52\n")) << out;
    EXPECT_TRUE(Contains(out, ": CONSTANT_Long : -1 (FFFFFFFFFFFFFFFF)\n")) << out;
    EXPECT_TRUE(Contains(out, ": CONSTANT_Utf8 : h\xC3\xA9\n")) << out;  // UTF-8 output
    // The class holds modified UTF-8; the dump is UTF-8, with escapes for U+0000 and a lone surrogate.
    EXPECT_TRUE(Contains(out, ": CONSTANT_Utf8 : smile \xF0\x9F\x98\x80 nul[\\u0000] lone[\\ude00]\n")) << out;
    // Math.PI is a compile-time constant, so javac copies its value into this class's own pool.
    EXPECT_TRUE(Contains(out, ": CONSTANT_Double : 3.141592653589793\n")) << out;
    // 0021 is the sum of 0001 (public) and 0020 (super).
    EXPECT_TRUE(Contains(out, "access_flags: 0021 public super\nthis_class: p/A\nsuper_class: java/lang/Object\n"
                              "interfaces_count: 1\n    java/lang/Runnable\n")) << out;
    EXPECT_TRUE(Contains(out, "field[0]: private static final long serialVersionUID\n"
                              "    attribute[0]: ConstantValue\n"
                              "        CONSTANT_Long : -1 (FFFFFFFFFFFFFFFF)\n")) << out;
    // The method's index is left open because javac also writes a constructor that the source does
    // not show. The stack depth of 2 is the PrintStream and the string, both pushed before println
    // is called.
    EXPECT_TRUE(Contains(out, "]: public static void main(java.lang.String[])\n    attribute[0]: Code\n        max_stack: 2\n"))
        << out;
    EXPECT_TRUE(Contains(out, " : getstatic           java.io.PrintStream java.lang.System.out\n")) << out;
    EXPECT_TRUE(Contains(out, " : ldc                 \"h\xC3\xA9\"\n")) << out;
    // The 2 is the number of dimensions, not the first array length: the lengths 2 and 3 are
    // pushed onto the stack by earlier instructions.
    EXPECT_TRUE(Contains(out, " : multianewarray      int[][] , 2\n")) << out;
    EXPECT_TRUE(Contains(out, "        attribute[0]: LineNumberTable\n            "
                              "    Start PC    |    Line number    \n")) << out;
    EXPECT_TRUE(Contains(out, "attributes_count: 1\nattribute[0]: SourceFile\n    A.java\n")) << out;
}

TEST(ClasstoolDump, ReportsFilesThatCannotBeLoaded) {
    test::TempDir temp;
    fs::path bad = temp.path() / "Bad.class";
    // The magic number is complete, so the file is taken for a class, but only one byte of the
    // two-byte minor version follows. The message names offset 0, where the unfinished item
    // starts, not the place where the bytes run out.
    test::WriteBytes(bad, {0xCA, 0xFE, 0xBA, 0xBE, 0x00});
    auto run = test::RunCommand({kClasstool, "dump", bad.string()});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(Contains(run.output, bad.string() +
                                         ": cannot be loaded: The file ends too early: the item at offset 0 runs past its end.\n"))
        << run.output;
    // Without a path the command line itself is wrong, which has an exit code different from that
    // of a file that fails to load.
    EXPECT_EQ(test::RunCommand({kClasstool, "dump"}).exit_code, 2);
}

// A class with bytes after its end is dumped, with a line naming their count; a jar is no class,
// and the reason says what it is.
TEST(ClasstoolDump, NamesTrailingBytesAndFilesOfAnotherKind) {
    VEL_REQUIRE_JDK();
    test::TempDir temp;
    auto build = test::CompileJava(temp.path() / "java", {{"A.java", "public class A {}"}}, {});
    ASSERT_TRUE(build.ok) << build.error;
    fs::path trailing = temp.path() / "Trailing.class";
    auto bytes = test::ReadBytes(build.classes.at(0));
    bytes.insert(bytes.end(), {0x00, 0x01, 0x02});
    test::WriteBytes(trailing, bytes);
    auto run = test::RunCommand({kClasstool, "dump", trailing.string()});
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_TRUE(Contains(run.output, trailing.string() + ": 3 bytes follow the end of the class. They are not part of "
                                                         "it, the JVM refuses the file with them, and saving leaves them out.\n"))
        << run.output;
    EXPECT_TRUE(Contains(run.output, "this_class: A\n")) << run.output;

    // A real jar named as a class is dumped as the archive it is; files that are neither a class
    // nor an archive that opens are named as what they look like.
    fs::path jar = temp.path() / "Archive.class";
    auto made = test::RunCommand({*test::JdkTool("jar"), "cf", jar.string(), "-C", build.classes_dir.string(), "."});
    ASSERT_EQ(made.exit_code, 0) << made.output;
    auto archive = test::RunCommand({kClasstool, "dump", jar.string()});
    EXPECT_EQ(archive.exit_code, 0) << archive.output;
    // The jar tool also adds a manifest, yet the output starts with A.class: entries that are not
    // classes print nothing.
    EXPECT_TRUE(archive.output.starts_with("file: " + jar.string() + "!A.class\nmagic: CAFEBABE\n")) << archive.output;
    fs::path cut_jar = temp.path() / "Cut.class";
    auto jar_bytes = test::ReadBytes(jar);
    // Forty bytes keep the zip signature 50 4B 03 04 at the start but lose the central directory
    // at the end, without which the archive cannot be opened.
    jar_bytes.resize(40);
    test::WriteBytes(cut_jar, jar_bytes);
    fs::path pdf = temp.path() / "Document.class";
    test::WriteBytes(pdf, {'%', 'P', 'D', 'F', '-', '1', '.', '4', '\n'});
    const struct {
        fs::path file;
        std::string reason;
    } others[] = {
        {cut_jar, "This is not a class file: it does not start with the magic number CAFEBABE but with 50 4B 03 04: it "
                  "is a zip archive, as a .jar file is."},
        {pdf, "This is not a class file: it does not start with the magic number CAFEBABE but with 25 50 44 46: it is "
              "a PDF document."},
    };
    for (const auto& other : others) {
        auto not_a_class = test::RunCommand({kClasstool, "dump", other.file.string()});
        EXPECT_EQ(not_a_class.exit_code, 1);
        EXPECT_TRUE(Contains(not_a_class.output, other.file.string() + ": cannot be loaded: " + other.reason))
            << not_a_class.output;
    }
}

// The text after the offset of an instruction line ("    0000001A : iload_0"); none for other lines.
std::optional<std::string_view> InstructionLineText(std::string_view line) {
    std::size_t start = line.find_first_not_of(' ');
    // Eleven is eight hex digits plus the three characters of " : ". In the example above, start
    // is 4, the digits fill positions 4 to 11, the separator 12 to 14, and the text begins at 15.
    // The result is a view into the caller's line, so it must be used before that line changes.
    if (start == std::string_view::npos || line.size() - start < 11) return std::nullopt;
    std::string_view offset = line.substr(start, 8);
    bool hex = offset.find_first_not_of("0123456789ABCDEF") == std::string_view::npos;
    if (!hex || line.substr(start + 8, 3) != " : ") return std::nullopt;
    return line.substr(start + 11);
}

// Every JDK class loads and dumps without a crash, and no method that javac produced has an
// instruction without text.
TEST(ClasstoolDump, JdkClasses) {
    test::TempDir temp;
    // The pattern takes in the subpackages of java.lang and java.util too, such as
    // java.util.concurrent.
    auto extract = test::ExtractJdkClasses(temp.path(), "regex:/java.base/java/(lang|util)/.*");
    if (!extract.skip_reason.empty()) GTEST_SKIP() << extract.skip_reason;
    ASSERT_TRUE(extract.error.empty()) << extract.error;
    auto run = test::RunCommand({kClasstool, "dump", temp.path().string()});
    // An exit code of -1 ends the test here; any other unexpected code is recorded and the output
    // is still read, so that the lines at fault are shown.
    ASSERT_NE(run.exit_code, -1);
    EXPECT_EQ(run.exit_code, 0);
    std::istringstream lines(run.output);
    std::string line;
    std::size_t classes = 0, instructions = 0, bad = 0;
    while (std::getline(lines, line)) {
        if (line.rfind("file: ", 0) == 0) {
            ++classes;
        } else if (Contains(line, ": cannot be loaded: ")) {
            ADD_FAILURE() << line;
        } else if (auto text = InstructionLineText(line)) {
            ++instructions;
            // The order of the conditions matters: `bad` grows only for a line without proper
            // text, and it goes on growing after the tenth. With 25 such lines, ten are printed
            // and the check after the loop reports 25.
            if ((*text == "error" || *text == "#UNKNOWN OPCODE#") && ++bad <= 10) ADD_FAILURE() << line;
        }
    }
    EXPECT_EQ(bad, 0u);
    // These lower bounds keep the test from passing on empty or unrecognized output, where `bad`
    // would be 0 as well.
    EXPECT_GT(classes, 1000u);
    EXPECT_GT(instructions, 100000u);
}

}  // namespace
}  // namespace vel
