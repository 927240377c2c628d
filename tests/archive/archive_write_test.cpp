// Saving an archive changes only what was changed: every other entry keeps its bytes, as Python's
// zipfile reads them raw, and the JVM runs the saved jar.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "archive/archive.h"
#include "archive_test_support.h"

namespace vel {
namespace {

namespace fs = std::filesystem;
using test::JudgeEntries;

// The part of a judge line that a change must keep (before " | ").
std::string KeptPart(const std::string& line) { return line.substr(0, line.find(" | ")); }

// Judge lines of `before` and `after`: equal but for the entry at `changed` (line 3 + index), whose
// kept part is equal and whose contents differ.
void ExpectOnlyChanged(const std::vector<std::string>& before, const std::vector<std::string>& after,
                       std::size_t changed) {
    // The loop indexes both lists with one counter, so unequal sizes must stop here. In a void
    // helper ASSERT returns only from the helper, and the calling test runs on.
    ASSERT_EQ(before.size(), after.size());
    for (std::size_t line = 0; line < before.size(); ++line) {
        if (line == 3 + changed) {
            EXPECT_EQ(KeptPart(before[line]), KeptPart(after[line]));
            // The whole lines must differ. A save that quietly dropped the change would pass the
            // check on the kept part and fail here.
            EXPECT_NE(before[line], after[line]);
        } else {
            EXPECT_EQ(before[line], after[line]) << "line " << line;
        }
    }
}

// A class entry in the middle of the archive: its neighbours on both sides must stay.
std::size_t MiddleClass(const Archive& archive) {
    const auto& entries = archive.Entries();
    // With 10 entries this looks at indexes 5 to 9 and takes the first class. Classes that all lie
    // in the first half count as none.
    for (std::size_t i = entries.size() / 2; i < entries.size(); ++i) {
        if (entries[i].name.ends_with(".class")) return i;
    }
    // ADD_FAILURE records the failure without leaving the function, so a value still has to be
    // returned and the caller goes on with entry 0.
    ADD_FAILURE() << "no class in the second half";
    return 0;
}

// The parameter is a file name below /usr/share/java. Each test of this fixture runs once for
// every name in the instantiation below.
class RealJarWriteTest : public testing::TestWithParam<const char*> {};

// One entry index ties the steps together: it picks the class to read, keys the change, selects
// the judge line that may differ and reads the entry back from the saved jar.
TEST_P(RealJarWriteTest, ChangingOneClassKeepsEveryOtherEntryRaw) {
    fs::path jar = fs::path("/usr/share/java") / GetParam();
    ArchiveError error;
    auto archive = Archive::Open(jar, &error);
    ASSERT_TRUE(archive) << error.reason;
    std::size_t changed = MiddleClass(*archive);
    auto contents = archive->Read(changed, &error);
    ASSERT_TRUE(contents) << error.reason;
    // The JVM refuses a class with bytes after its end, so this jar is judged as an archive and is
    // not run.
    contents->push_back(0x2a);  // other contents, compressed again

    test::TempDir dir;
    fs::path saved = dir.path() / "saved.jar";
    ArchiveChanges changes;
    // The map takes a copy, which leaves the contents here for the two comparisons after the save.
    changes.contents[changed] = *contents;
    ASSERT_TRUE(WriteArchive(*archive, changes, saved, &error)) << error.reason;

    ExpectOnlyChanged(JudgeEntries(jar), JudgeEntries(saved), changed);
    EXPECT_EQ(test::JudgeTest(saved), "ok");
    // Python must decompress exactly the bytes that were handed in, so an error shared by the
    // layer's own reading and writing cannot hide.
    EXPECT_EQ(test::JudgeRead(saved, archive->Entries()[changed].name), test::Hex(*contents));
    // Read back by the archive layer too.
    auto reopened = Archive::Open(saved, &error);
    ASSERT_TRUE(reopened) << error.reason;
    EXPECT_EQ(test::EntryNames(*reopened), test::EntryNames(*archive));
    // The old index fits the new archive because the names were just compared in order. Both sides
    // are optionals, so a failed read compares unequal instead of being dereferenced.
    EXPECT_EQ(reopened->Read(changed, &error), contents);
}

// Removal shifts the later entries up by one, so the judge lines have to be aligned before they
// can be compared.
TEST_P(RealJarWriteTest, RemovedEntriesAreLeftOutAndTheRestKept) {
    fs::path jar = fs::path("/usr/share/java") / GetParam();
    ArchiveError error;
    auto archive = Archive::Open(jar, &error);
    ASSERT_TRUE(archive) << error.reason;
    std::size_t removed = MiddleClass(*archive);
    test::TempDir dir;
    fs::path saved = dir.path() / "saved.jar";
    ArchiveChanges changes;
    changes.removed.insert(removed);
    ASSERT_TRUE(WriteArchive(*archive, changes, saved, &error)) << error.reason;

    auto before = JudgeEntries(jar);
    auto after = JudgeEntries(saved);
    ASSERT_EQ(after.size() + 1, before.size());
    before.erase(before.begin() + 3 + removed);
    for (std::size_t line = 3; line < after.size(); ++line) EXPECT_EQ(before[line], after[line]);
    EXPECT_EQ(before[0], after[0]);  // the archive comment
}

INSTANTIATE_TEST_SUITE_P(DebianJars, RealJarWriteTest, testing::Values("guava.jar", "commons-lang3.jar", "asm.jar"),
                         [](const auto& info) { return std::string(info.param).substr(0, std::string(info.param).find_first_of(".-")); });

TEST(ArchiveWriteTest, EveryInstalledJarSavedUnchangedKeepsEveryByte) {
    test::TempDir dir;
    std::size_t jars = 0;
    for (const auto& file : fs::directory_iterator("/usr/share/java")) {
        // is_regular_file follows links, so a link to a jar would pass it. The is_symlink check
        // keeps a jar from being taken once more under a link's name.
        if (!file.is_regular_file() || file.is_symlink() || file.path().extension() != ".jar") continue;
        ++jars;
        ArchiveError error;
        auto archive = Archive::Open(file.path(), &error);
        ASSERT_TRUE(archive) << file.path() << ": " << error.reason;
        // Each entry that is not a directory is read before the save, so the save below must give
        // the same bytes even after the archive has been used.
        for (std::size_t i = 0; i < archive->Entries().size(); ++i) {
            if (!archive->Entries()[i].directory) {
                EXPECT_TRUE(archive->Read(i, &error)) << error.reason;
            }
        }
        fs::path saved = dir.path() / "saved.jar";
        // Every round saves to the same path, so from the second jar on an existing file is
        // replaced as well.
        ASSERT_TRUE(WriteArchive(*archive, {}, saved, &error)) << file.path() << ": " << error.reason;
        EXPECT_EQ(test::ReadBytes(saved), test::ReadBytes(file.path())) << file.path();
    }
    // Without this count a folder with no jars would pass with nothing compared.
    EXPECT_GE(jars, 3u);  // at least the guava, commons-lang3 and asm jars the suite installs
}

TEST(ArchiveWriteTest, SavingInPlaceKeepsTheModeAndLeavesNoTemporaryFile) {
    test::TempDir dir;
    fs::path jar = dir.path() / "asm.jar";
    fs::copy_file("/usr/share/java/asm.jar", jar);
    // Mode 0640 differs from the 0644 a new file gets under the common umask 022, so a save that
    // lost the mode would show.
    ASSERT_EQ(chmod(jar.c_str(), 0640), 0);
    ArchiveError error;
    auto archive = Archive::Open(jar, &error);
    ASSERT_TRUE(archive) << error.reason;
    std::size_t changed = MiddleClass(*archive);
    auto contents = archive->Read(changed, &error);
    ASSERT_TRUE(contents);
    contents->push_back(1);
    ArchiveChanges changes;
    changes.contents[changed] = *contents;
    // The target is the file the archive was opened from, so the unchanged entries must survive
    // the replacement of their own source.
    ASSERT_TRUE(WriteArchive(*archive, changes, jar, &error)) << error.reason;

    struct stat info {};
    ASSERT_EQ(stat(jar.c_str(), &info), 0);
    // The mask drops the file type from st_mode and keeps the permission, setuid, setgid and
    // sticky bits.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(test::NamesIn(dir.path()), std::vector<std::string>{"asm.jar"});
    // The copy has been overwritten, so the installed jar serves as the state before the change.
    ExpectOnlyChanged(JudgeEntries("/usr/share/java/asm.jar"), JudgeEntries(jar), changed);
}

// Each refusal is checked with its reason, and the folder is then listed to show that none of the
// attempts left a file.
TEST(ArchiveWriteTest, AFailedSaveSaysWhyAndWritesNothing) {
    test::TempDir dir;
    ArchiveError error;
    auto archive = Archive::Open("/usr/share/java/asm.jar", &error);
    ASSERT_TRUE(archive) << error.reason;
    EXPECT_FALSE(WriteArchive(*archive, {}, dir.path() / "missing" / "saved.jar", &error));
    EXPECT_EQ(error.reason, "No such file or directory");
    EXPECT_FALSE(WriteArchive(*archive, {}, dir.path(), &error));
    EXPECT_EQ(error.reason, "An archive cannot be saved as a folder");
    ArchiveChanges unknown;
    // Indexes run from 0 to size minus 1, so the size itself is the smallest index that names no
    // entry.
    unknown.removed.insert(archive->Entries().size());
    EXPECT_FALSE(WriteArchive(*archive, unknown, dir.path() / "saved.jar", &error));
    EXPECT_EQ(error.reason, "A change names an entry the archive does not have");
    EXPECT_EQ(test::NamesIn(dir.path()), std::vector<std::string>{});

    // A read-only target stays as it was.
    fs::path read_only = dir.path() / "read-only.jar";
    test::WriteBytes(read_only, {1, 2, 3});
    // Replacing a file by a rename needs write permission on its folder, not on the file, so the
    // folder alone would not protect this target.
    ASSERT_EQ(chmod(read_only.c_str(), 0444), 0);
    EXPECT_FALSE(WriteArchive(*archive, {}, read_only, &error));
    EXPECT_EQ(error.reason, "File is read-only");
    EXPECT_EQ(test::ReadBytes(read_only), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(test::NamesIn(dir.path()), std::vector<std::string>{"read-only.jar"});
}

TEST(ArchiveWriteTest, TheJvmRunsTheSavedJarWithTheChangedClass) {
    VEL_REQUIRE_JDK();
    test::TempDir dir;
    test::ProgramJar program = test::MakeProgramJar(dir.path());
    ASSERT_EQ(program.error, "");
    ArchiveError error;
    auto archive = Archive::Open(program.jar, &error);
    ASSERT_TRUE(archive) << error.reason;
    // The jar tool puts the manifest first; it must stay there.
    ASSERT_EQ(archive->Entries()[0].name, "META-INF/");
    ASSERT_EQ(archive->Entries()[1].name, "META-INF/MANIFEST.MF");
    ArchiveChanges changes = test::ChangedGreeting(*archive);
    // The code below takes the changed index from the first element of the map, which must
    // therefore be the only one.
    ASSERT_EQ(changes.contents.size(), 1u);
    fs::path saved = dir.path() / "saved.jar";
    ASSERT_TRUE(WriteArchive(*archive, changes, saved, &error)) << error.reason;

    ExpectOnlyChanged(JudgeEntries(program.jar), JudgeEntries(saved), changes.contents.begin()->first);
    // The jar tool writes every entry with a data descriptor (flag 8); the changed one has its
    // sizes in its local header now, and only it.
    std::string flags_before = test::RunPythonScript("zip_judge.py", {"flags", program.jar.string()}).output;
    // 2056 is 2048 + 8: bit 11 marks names in UTF-8 and bit 3 a data descriptor.
    EXPECT_NE(flags_before.find("Greeting.class 2056\n"), std::string::npos) << flags_before;
    std::string expected_after = flags_before;
    // The 19 characters are the name (14), a space and the four digits. Only bit 3 is cleared, and
    // the other lines must come out identical.
    expected_after.replace(expected_after.find("Greeting.class 2056"), 19, "Greeting.class 2048");
    EXPECT_EQ(test::RunPythonScript("zip_judge.py", {"flags", saved.string()}).output, expected_after);
    // The first run names the main class itself. The second takes it from the manifest, so it
    // fails if the manifest was damaged. Full verification covers the changed class in both.
    for (const auto& run : {std::vector<std::string>{"-Xverify:all", "-cp", saved.string(), "Main"},
                            std::vector<std::string>{"-Xverify:all", "-jar", saved.string()}}) {
        test::CommandResult result = test::RunJava(run);
        EXPECT_EQ(result.exit_code, 0) << result.output;
        EXPECT_EQ(result.output, std::string(test::kChangedGreeting) + "\n");
    }
}

}  // namespace
}  // namespace vel
