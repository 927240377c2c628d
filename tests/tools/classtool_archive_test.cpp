// classtool roundtrip and dump over archives: the Debian library jars, jars, zips and jmods made by
// the JDK's tools, folders, and zips with entries that cannot be read.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "java_build.h"
#include "zip_judge.h"

namespace vel {
namespace {

namespace fs = std::filesystem;

const std::string kClasstool = std::string(VELLMORA_PROGRAM_DIR) + "/classtool";
const std::string kDamage = std::string(VELLMORA_SOURCE_DIR) + "/tests/support/damage_zip_entry.py";

// The names of the zip's entries in its order, as Python's zipfile lists them.
std::vector<std::string> EntryNames(const fs::path& zip) {
    std::vector<std::string> names;
    for (const auto& entry : test::JudgeEntries(zip)) names.push_back(entry.name);
    return names;
}

std::size_t ClassEntries(const fs::path& zip) {
    std::size_t count = 0;
    for (const auto& name : EntryNames(zip)) count += name.ends_with(".class");
    return count;
}

// Every class of the library jars the suite installs comes back byte for byte.
TEST(ClasstoolArchive, EveryClassOfTheLibraryJarsRoundTrips) {
    test::TempDir temp;
    for (const char* name : {"commons-lang3.jar", "guava.jar"}) {
        SCOPED_TRACE(name);
        const fs::path jar = temp.path() / name;
        fs::copy_file(fs::path("/usr/share/java") / name, jar);
        const std::size_t classes = ClassEntries(jar);
        ASSERT_GT(classes, 100u);
        auto run = test::RunCommand({kClasstool, "roundtrip", jar.string()});
        EXPECT_EQ(run.exit_code, 0) << run.output.substr(0, 4000);
        EXPECT_EQ(run.output, std::to_string(classes) + " passed, 0 failed\n");
    }
}

// A small program compiled with javac, and the same classes packed by the JDK's tools.
class ClasstoolPacked : public ::testing::Test {
protected:
    void SetUp() override {
        VEL_REQUIRE_JDK();
        build_ = test::CompileJava(temp_.path() / "java",
                                   {{"p/A.java", "package p; public class A { int x = 5; class B {} }"},
                                    {"q/C.java", "package q; public interface C { default int f() { return 1; } }"},
                                    {"module-info.java", "module app { exports p; exports q; }"}},
                                   {"--release", "11"});
        ASSERT_TRUE(build_.ok) << build_.error;
        const fs::path classes = build_.classes_dir;
        test::WriteBytes(classes / "notes.txt", {'h', 'i'});
        jar_ = temp_.path() / "app.jar";
        auto jar = test::RunCommand({*test::JdkTool("jar"), "--create", "--file", jar_.string(), "-C", classes.string(), "."});
        ASSERT_EQ(jar.exit_code, 0) << jar.output;
        jmod_ = temp_.path() / "app.jmod";
        auto jmod = test::RunCommand({*test::JdkTool("jmod"), "create", "--class-path", classes.string(), jmod_.string()});
        ASSERT_EQ(jmod.exit_code, 0) << jmod.output;
    }

    test::TempDir temp_;
    test::JavaBuild build_;
    fs::path jar_, jmod_;
};

// A jar (also under a name that does not say so), a jmod, a folder, a class file and one class of
// the jar: each class inside counts once, and the lines name the archive and the entry.
TEST_F(ClasstoolPacked, RoundTripCountsEveryClassInside) {
    const fs::path disguised = temp_.path() / "app.bin";
    fs::copy_file(jar_, disguised);
    const struct {
        fs::path path;
        const char* counts;
    } cases[] = {
        {jar_, "4 passed, 0 failed\n"},
        {disguised, "4 passed, 0 failed\n"},
        {jmod_, "4 passed, 0 failed\n"},
        {build_.classes_dir, "4 passed, 0 failed\n"},
        {build_.classes_dir / "p" / "A.class", "1 passed, 0 failed\n"},
        {jar_.string() + "!p/A.class", "1 passed, 0 failed\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        auto run = test::RunCommand({kClasstool, "roundtrip", c.path.string()});
        EXPECT_EQ(run.exit_code, 0) << run.output;
        EXPECT_EQ(run.output, c.counts);
    }
    auto all = test::RunCommand({kClasstool, "roundtrip", jar_.string(), jmod_.string(), build_.classes_dir.string()});
    EXPECT_EQ(all.output, "12 passed, 0 failed\n");
    const std::string absent = jar_.string() + "!p/Absent.class";
    auto missing = test::RunCommand({kClasstool, "roundtrip", absent});
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_EQ(missing.output, absent + ": No entry named p/Absent.class\n0 passed, 1 failed\n");
}

// The dump of a jar is the dump of its class files, each headed by the jar and the entry.
TEST_F(ClasstoolPacked, DumpOfAJarPrintsEveryEntryAsItsClassFile) {
    auto jar = test::RunCommandSeparately({kClasstool, "dump", jar_.string()});
    EXPECT_EQ(jar.exit_code, 0) << jar.errors;
    EXPECT_EQ(jar.errors, "");
    // The jar tool rewrites module-info.class: the entries are compared as Python unpacks them.
    const fs::path unpacked = temp_.path() / "unpacked";
    auto unpack = test::RunCommand({"python3", "-c", "import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])",
                                    jar_.string(), unpacked.string()});
    ASSERT_EQ(unpack.exit_code, 0) << unpack.output;
    std::string expected;
    std::size_t classes = 0;
    for (const std::string& entry : EntryNames(jar_)) {
        if (!entry.ends_with(".class")) continue;
        ++classes;
        const fs::path file = unpacked / entry;
        auto one = test::RunCommandSeparately({kClasstool, "dump", file.string()});
        ASSERT_EQ(one.exit_code, 0) << one.errors;
        const std::string header = "file: " + file.string() + "\n";
        ASSERT_TRUE(one.out.starts_with(header)) << one.out.substr(0, 200);
        expected += "file: " + jar_.string() + "!" + entry + "\n" + one.out.substr(header.size());
    }
    EXPECT_EQ(classes, build_.classes.size());
    EXPECT_EQ(jar.out, expected);
}

// Entries that cannot be read (damaged, encrypted, a zip bomb) count as failed, with the archive's
// reason; the others still pass.
TEST_F(ClasstoolPacked, UnreadableEntriesCountAsFailed) {
    const fs::path zip = temp_.path() / "broken.zip";
    // Stored, so that a changed byte of the data is found by its CRC.
    std::string script = "import sys, zipfile\n"
                         "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_STORED) as z:\n"
                         "    for name, path in zip(sys.argv[2::2], sys.argv[3::2]): z.write(path, name)\n"
                         "    z.writestr('p/Bomb.class', bytes(4 << 20), compress_type=zipfile.ZIP_DEFLATED)\n";
    const fs::path a = build_.classes_dir / "p" / "A.class";
    auto made = test::RunCommand({"python3", "-c", script, zip.string(), "p/A.class", a.string(), "p/Crc.class", a.string(),
                                  "p/Locked.class", a.string()});
    ASSERT_EQ(made.exit_code, 0) << made.output;
    for (const auto& [name, how] : {std::pair{"p/Crc.class", "crc"}, std::pair{"p/Locked.class", "encrypted"}}) {
        auto broken = test::RunCommand({"python3", kDamage, zip.string(), name, how});
        ASSERT_EQ(broken.exit_code, 0) << broken.output;
    }
    auto run = test::RunCommand({kClasstool, "roundtrip", zip.string()});
    EXPECT_EQ(run.exit_code, 1) << run.output;
    std::istringstream lines(run.output);
    std::vector<std::string> got;
    for (std::string line; std::getline(lines, line);) got.push_back(line);
    ASSERT_EQ(got.size(), 4u) << run.output;
    EXPECT_TRUE(got[0].starts_with(zip.string() + "!p/Crc.class: ")) << got[0];
    EXPECT_NE(got[0].find("CRC"), std::string::npos) << got[0];
    EXPECT_TRUE(got[1].starts_with(zip.string() + "!p/Locked.class: ")) << got[1];
    EXPECT_NE(got[1].find("encrypted"), std::string::npos) << got[1];
    EXPECT_TRUE(got[2].starts_with(zip.string() + "!p/Bomb.class: ")) << got[2];
    EXPECT_NE(got[2].find("zip bomb"), std::string::npos) << got[2];
    EXPECT_EQ(got[3], "1 passed, 3 failed");

    auto dump = test::RunCommandSeparately({kClasstool, "dump", zip.string()});
    EXPECT_EQ(dump.exit_code, 1);
    EXPECT_NE(dump.out.find("file: " + zip.string() + "!p/A.class\n"), std::string::npos);
    EXPECT_NE(dump.errors.find(zip.string() + "!p/Crc.class: cannot be loaded: "), std::string::npos) << dump.errors;
}

}  // namespace
}  // namespace vel
