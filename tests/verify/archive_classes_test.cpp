// The classes of folders, jars and jmods made by the JDK's tools, of a multi-release jar, and of
// zips whose entries cannot be read or hold something else than their names say.

#include <gtest/gtest.h>

#include <filesystem>

#include "base/ordered_parallel.h"
#include "java_build.h"
#include "verify/archive_classes.h"
#include "verify/class_summary.h"

namespace vel {
namespace {

namespace fs = std::filesystem;

const std::string kDamage = std::string(VELLMORA_SOURCE_DIR) + "/tests/support/damage_zip_entry.py";

const std::map<std::string, std::string> kSources = {
    {"p/Base.java", "package p; public class Base {}"},
    {"p/Shape.java", "package p; public interface Shape extends Comparable<Shape> {}"},
    {"p/Circle.java", "package p; public class Circle extends Base {}"},
    {"p/Square.java",
     "package p; public class Square extends Base implements Shape, java.io.Serializable {\n"
     "  public int compareTo(Shape s) { return 0; }\n"
     "}"},
    {"module-info.java", "module app { exports p; }"},
};
const ClassSummary kSquare{"p/Square", "p/Base", {"p/Shape", "java/io/Serializable"}, false};
const ClassSummary kShape{"p/Shape", "java/lang/Object", {"java/lang/Comparable"}, true};
const ClassSummary kBase{"p/Base", "java/lang/Object", {}, false};

Archive OpenArchive(const fs::path& path) {
    ArchiveError error;
    auto archive = Archive::Open(path, &error);
    EXPECT_TRUE(archive) << path << ": " << error.reason;
    return std::move(*archive);
}

// An entry of a zip written by WriteZip: the bytes of `file` under `name`, stored as they are, or
// as `how` says.
struct ZipEntry {
    std::string name;
    fs::path file;
    std::string how = "stored";  // "bomb": followed by 4 MiB of zeros and deflated; "cut": the first 40 bytes
};

// Writes the zip with Python's zipfile.
void WriteZip(const fs::path& zip, const std::vector<ZipEntry>& entries) {
    std::vector<std::string> command = {
        "python3", "-c",
        "import sys, zipfile\n"
        "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_STORED) as z:\n"
        "    for name, path, how in zip(sys.argv[2::3], sys.argv[3::3], sys.argv[4::3]):\n"
        "        data = open(path, 'rb').read()\n"
        "        if how == 'bomb': z.writestr(name, data + bytes(4 << 20), compress_type=zipfile.ZIP_DEFLATED)\n"
        "        elif how == 'cut': z.writestr(name, data[:40])\n"
        "        else: z.writestr(name, data)\n",
        zip.string()};
    for (const ZipEntry& entry : entries) {
        command.insert(command.end(), {entry.name, entry.file.string(), entry.how});
    }
    auto made = test::RunCommand(command);
    ASSERT_EQ(made.exit_code, 0) << made.output;
}

class ArchiveClassesTest : public ::testing::Test {
protected:
    void SetUp() override {
        VEL_REQUIRE_JDK();
        build_ = test::CompileJavaShared(kSources, {});
        ASSERT_TRUE(build_.ok) << build_.error;
    }

    fs::path ClassFile(const std::string& name) const { return build_.classes_dir / (name + ".class"); }

    test::TempDir temp_;
    test::JavaBuild build_;
};

// Each way of packing the classes finds each of them, and nothing else: no class of the JDK, no
// name with the entry's suffix or the jmod's folder.
TEST_F(ArchiveClassesTest, FindsTheClassesOfAFolderAJarAndAJmod) {
    const fs::path jar = temp_.path() / "app.jar";
    auto jar_run = test::RunCommand({*test::JdkTool("jar"), "--create", "--file", jar.string(), "-C",
                                     build_.classes_dir.string(), "."});
    ASSERT_EQ(jar_run.exit_code, 0) << jar_run.output;
    const fs::path jmod = temp_.path() / "app.jmod";
    auto jmod_run = test::RunCommand({*test::JdkTool("jmod"), "create", "--class-path", build_.classes_dir.string(), jmod.string()});
    ASSERT_EQ(jmod_run.exit_code, 0) << jmod_run.output;

    struct Case {
        const char* what;
        std::shared_ptr<ArchiveClasses> source;
    };
    const Case cases[] = {
        {"folder", std::make_shared<ArchiveClasses>(OpenArchive(build_.classes_dir), ClassLayout::kClassPath)},
        {"jar", std::make_shared<ArchiveClasses>(OpenArchive(jar), ClassLayout::kClassPath)},
        {"jmod", std::make_shared<ArchiveClasses>(OpenArchive(jmod), ClassLayout::kJmod)},
        {"jar opened on first use", std::make_shared<ArchiveClasses>(jar, ClassLayout::kClassPath)},
        {"jmod opened on first use", std::make_shared<ArchiveClasses>(jmod, ClassLayout::kJmod)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int round = 0; round < 2; ++round) {  // the second from the cache
            EXPECT_EQ(c.source->Find("p/Square"), kSquare);
            EXPECT_EQ(c.source->Find("p/Shape"), kShape);
            EXPECT_EQ(c.source->Find("p/Base"), kBase);
        }
        for (const char* absent : {"p/Missing", "java/lang/Object", "p/Square.class", "classes/p/Square", "Square", ""}) {
            EXPECT_EQ(c.source->Find(absent), std::nullopt) << absent;
        }
    }
}

// A multi-release jar's class is its base entry, as on a class path of a JVM of any release.
TEST_F(ArchiveClassesTest, MultiReleaseJarGivesItsBaseEntries) {
    auto other = test::CompileJavaShared({{"p/Square.java", "package p; public class Square implements Runnable { public void run() {} }"}}, {});
    ASSERT_TRUE(other.ok) << other.error;
    const fs::path jar = temp_.path() / "multi.jar";
    const fs::path versioned = other.classes_dir / "p" / "Square.class";
    WriteZip(jar, {{"META-INF/versions/11/p/Square.class", versioned},
                   {"p/Square.class", ClassFile("p/Square")},
                   {"META-INF/versions/11/p/Runner.class", versioned}});
    ArchiveClasses source(OpenArchive(jar), ClassLayout::kClassPath);
    EXPECT_EQ(source.Find("p/Square"), kSquare);
    EXPECT_EQ(source.Find("p/Runner"), std::nullopt);
}

// Entries that cannot be read, hold no class file, or hold a class of another name provide no
// class, whatever their bytes; the readable entry beside them still does. An archive that cannot
// be opened at all provides none.
TEST_F(ArchiveClassesTest, UnreadableOrForeignEntriesGiveNone) {
    const fs::path zip = temp_.path() / "hostile.zip";
    const fs::path junk = temp_.path() / "junk";
    std::vector<std::uint8_t> junk_bytes(768);
    for (std::size_t i = 0; i < junk_bytes.size(); ++i) junk_bytes[i] = static_cast<std::uint8_t>(i * 37);
    test::WriteBytes(junk, junk_bytes);
    WriteZip(zip, {{"p/Base.class", ClassFile("p/Base")},
                   {"p/Square.class", ClassFile("p/Square")},
                   {"p/Shape.class", ClassFile("p/Shape")},
                   {"p/Circle.class", ClassFile("p/Circle"), "bomb"},
                   {"p/Moved.class", ClassFile("p/Base")},
                   {"p/Junk.class", junk},
                   {"p/Cut.class", ClassFile("p/Base"), "cut"}});
    for (const auto& [name, how] : {std::pair{"p/Square.class", "crc"}, std::pair{"p/Shape.class", "encrypted"}}) {
        auto damaged = test::RunCommand({"python3", kDamage, zip.string(), name, how});
        ASSERT_EQ(damaged.exit_code, 0) << damaged.output;
    }
    ArchiveClasses source(OpenArchive(zip), ClassLayout::kClassPath);
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(source.Find("p/Base"), kBase);
        for (const char* name : {"p/Square", "p/Shape", "p/Moved", "p/Circle", "p/Junk", "p/Cut"}) {
            EXPECT_EQ(source.Find(name), std::nullopt) << name;
        }
    }

    const fs::path not_a_zip = temp_.path() / "not.jar";
    test::WriteBytes(not_a_zip, test::ReadBytes(ClassFile("p/Base")));
    for (const fs::path& path : {not_a_zip, temp_.path() / "missing.jar"}) {
        ArchiveClasses unopened(path, ClassLayout::kClassPath);
        EXPECT_EQ(unopened.Find("p/Base"), std::nullopt) << path;
    }
}

// Looked up from several threads at once, every class of a large jar gives what one thread alone
// reads from its bytes.
TEST(ArchiveClasses, ThreadsLookingUpAtOnceGetEachClassOfTheJar) {
    const fs::path jar = "/usr/share/java/guava.jar";
    Archive archive = OpenArchive(jar);
    std::vector<std::string> names;
    std::vector<std::optional<ClassSummary>> expected;
    for (std::size_t i = 0; i < archive.Entries().size(); ++i) {
        const std::string& entry = archive.Entries()[i].name;
        if (!entry.ends_with(".class") || entry.starts_with("META-INF/")) continue;
        ArchiveError error;
        auto bytes = archive.Read(i, &error);
        ASSERT_TRUE(bytes) << entry << ": " << error.reason;
        names.push_back(entry.substr(0, entry.size() - 6));
        expected.push_back(ReadClassSummary(*bytes));
        ASSERT_TRUE(expected.back()) << entry;
    }
    ASSERT_GT(names.size(), 1000u);
    ArchiveClasses source(archive, ClassLayout::kClassPath);
    // Every class twice, so that some look-ups race to read it and others meet it in the cache.
    const std::size_t count = names.size();
    std::size_t differing = 0;
    ForEachInParallel(
        2 * count, 4, [&](std::size_t i) { return source.Find(names[i % count]); },
        [&](std::size_t i, std::optional<ClassSummary> found) {
            if (found != expected[i % count]) ++differing;
        });
    EXPECT_EQ(differing, 0u);
}

}  // namespace
}  // namespace vel
