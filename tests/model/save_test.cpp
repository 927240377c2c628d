/*
 * Saves a small class model to disk and checks what a successful save stores and what a refused
 * one leaves alone. SetUp writes the bytes of MinimalClass to A.class in a temporary folder and
 * loads them into klass, so a SaveTest starts with model and file in agreement. The tests then
 * change the model, the file's mode or the folder's mode, call Save, and judge the result by
 * reading the file back. The refusal tests compare the file with a fresh MinimalClass. The last
 * test covers failing Load and Save calls without the fixture.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "base/text_convert.h"
#include "class_bytes.h"
#include "java_build.h"
#include "model/class_file.h"
#include "without_root.h"

namespace vel {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

// The pool count of 3 covers slots 1 and 2, since slot 0 holds no constant: slot 1 is the Utf8
// "A", slot 2 a Class constant (tag 7) whose name is slot 1. Tests rely on this layout when they
// use Pool()[1] or expect the next constant in slot 3.
Bytes MinimalClass() {
    Bytes b = test::ClassHeader(3);
    b.utf8("A").u1(7).u2(1).raw(test::ClassBody({}, 2, 0)).u2(0).u2(0).u2(0);
    return b;
}

std::u16string Wide(const fs::path& path) { return Utf8ToUtf16(path.string()); }

// Gives bare names in the unspecified order of directory_iterator, so a comparison with a list is
// dependable for one file but would need sorting for more.
std::vector<fs::path> FilesIn(const fs::path& dir) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir)) files.push_back(e.path().filename());
    return files;
}

class SaveTest : public ::testing::Test {
protected:
    // Declaration order matters here: klass takes the address of log, and target is built from
    // temp.path().
    test::TempDir temp;
    CLogMemory log{kLogFailure};
    CClassFile klass{&log};
    fs::path target = temp.path() / "A.class";

    void SetUp() override {
        test::WriteBytes(target, MinimalClass().v);
        ASSERT_TRUE(klass.Load(Wide(target))) << log.text();
    }
};

TEST_F(SaveTest, SavesOverItselfAndClearsModified) {
    klass.SetAccessFlags(0x0011);
    // Set explicitly, so that the check after Save shows Save itself clearing the mark.
    klass.SetModified();
    ASSERT_TRUE(klass.Save(Wide(target))) << log.text();
    EXPECT_FALSE(klass.Modified());
    // A second model reads the file, so the flags checked come from the disk and not from klass's
    // memory.
    CClassFile again(&log);
    ASSERT_TRUE(again.Load(Wide(target)));
    EXPECT_EQ(again.AccessFlags(), 0x0011);
    EXPECT_EQ(FilesIn(temp.path()), std::vector<fs::path>{"A.class"});  // no temporary file left
}

TEST_F(SaveTest, SavingUnderANewNameStoresIt) {
    fs::path other = temp.path() / "B.class";
    ASSERT_TRUE(klass.Save(Wide(other)));
    EXPECT_EQ(klass.FileName(), Wide(other));
    // An unchanged model is written back byte for byte as it was loaded.
    EXPECT_EQ(test::ReadBytes(other), MinimalClass().v);
}

TEST_F(SaveTest, AModelThatCannotBeWrittenLeavesTheTargetUntouched) {
    // A Utf8 string longer than its u16 length field cannot be written.
    auto& name = dynamic_cast<CONSTANT_Utf8_info&>(*klass.Pool()[1]);
    // 70000 is above 65535, the largest length a u16 can state. assign also wipes the zero that
    // ends Bytes(), so the next line puts it back and the length stays the one thing wrong.
    name.Bytes().assign(70000, 'x');
    name.Bytes().push_back(0);
    klass.SetModified();
    EXPECT_FALSE(klass.Save(Wide(target)));
    EXPECT_EQ(klass.LastSaveError(), "The class file cannot be written");
    EXPECT_TRUE(klass.Modified());
    EXPECT_EQ(test::ReadBytes(target), MinimalClass().v);
    EXPECT_EQ(FilesIn(temp.path()), std::vector<fs::path>{"A.class"});
}

// The writer's own reason is kept for the message, not only logged.
TEST_F(SaveTest, AnEmptyConstantPoolSlotIsNamed) {
    // Slots 0 to 2 are taken, so the null lands in slot 3 and "B" in slot 4; the message must name
    // the hole, not the end of the pool.
    klass.Pool().push_back(nullptr);
    klass.Pool().push_back(std::make_unique<CONSTANT_Utf8_info>(u"B", &log));
    EXPECT_FALSE(klass.Save(Wide(target)));
    EXPECT_EQ(klass.LastSaveError(), "Constant pool slot 3 is empty");
    EXPECT_EQ(test::ReadBytes(target), MinimalClass().v);
}

// A class whose owner has no write permission is the user's "leave it alone": refused, for root as
// well, with a reason that says so; the file, its mode and the class in memory stay as they were.
TEST_F(SaveTest, AReadOnlyClassIsRefusedAndKeepsItsMode) {
    // The modes are 0444, 0460 and 0500. The second lets the group write, which shows that the
    // owner's write bit decides.
    for (fs::perms mode : {fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                           fs::perms::owner_read | fs::perms::group_read | fs::perms::group_write,
                           fs::perms::owner_read | fs::perms::owner_exec}) {
        fs::permissions(target, mode);
        klass.SetAccessFlags(0x0011);
        klass.SetModified();
        EXPECT_FALSE(klass.Save(Wide(target)));
        EXPECT_EQ(klass.LastSaveError(), "File is read-only");
        EXPECT_TRUE(klass.Modified());
        EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, mode);
        EXPECT_EQ(test::ReadBytes(target), MinimalClass().v);
        EXPECT_EQ(FilesIn(temp.path()), std::vector<fs::path>{"A.class"});
        EXPECT_FALSE(klass.StageSave(Wide(target)));
    }
    // With the owner's write bit back, the same model saves, and the success empties the error
    // left by the refusals.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE(klass.Save(Wide(target))) << klass.LastSaveError();
    EXPECT_EQ(klass.LastSaveError(), "");
}

TEST_F(SaveTest, AFolderThatBecameReadOnlyLeavesTheTargetUntouched) {
    // Readable by everyone, writable by no one but root (for whom the save runs as "nobody").
    constexpr auto kReadOnly = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(temp.path(), kReadOnly);
    // The owner's write bit stays set, so this is not the "File is read-only" case; the reason
    // expected below is the folder's.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                fs::perms::others_read);
    klass.SetAccessFlags(0x0011);
    klass.SetModified();
    bool refused = test::RunWithoutRootRights(
        [&] { return !klass.Save(Wide(target)) && klass.Modified() && klass.LastSaveError() == "Permission denied"; });
    // Write permission on the folder comes back before the checks, since without it an ordinary
    // user could not remove the files in it.
    fs::permissions(temp.path(), fs::perms::owner_all);
    EXPECT_TRUE(refused);
    EXPECT_EQ(test::ReadBytes(target), MinimalClass().v);
    EXPECT_EQ(FilesIn(temp.path()), std::vector<fs::path>{"A.class"});
}

TEST_F(SaveTest, KeepsPermissionsAndSymbolicLinks) {
    // 0640 differs from the 0644 that a umask of 022 would give a new file, so a mode that was not
    // carried over would show.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::path link = temp.path() / "link.class";
    fs::create_symlink(target, link);
    klass.SetAccessFlags(0x0011);
    // Saving through the link must change the file it points to; replacing the link by a regular
    // file would fail the next check.
    ASSERT_TRUE(klass.Save(Wide(link)));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    CClassFile again(&log);
    ASSERT_TRUE(again.Load(Wide(target)));
    EXPECT_EQ(again.AccessFlags(), 0x0011);
}

// A file that did not exist gets the mode that creating it would give: 0666 less the umask.
TEST_F(SaveTest, ANewFileGetsTheModeOfTheUmask) {
    // For example 0666 without the bits of 022 is 0644, without those of 077 it is 0600, and
    // without those of 002 it is 0664.
    struct Case {
        mode_t mask;
        fs::perms expected;
    } cases[] = {
        {022, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read},
        {077, fs::perms::owner_read | fs::perms::owner_write},
        {002, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::group_write |
                  fs::perms::others_read},
    };
    for (const Case& c : cases) {
        fs::path fresh = temp.path() / "fresh.class";
        // Each round must create the file anew, because saving over an existing one keeps its
        // mode.
        fs::remove(fresh);
        mode_t before = umask(c.mask);
        bool saved = klass.Save(Wide(fresh));
        // The umask belongs to the whole process, so it is put back before an assertion can leave
        // the test.
        umask(before);
        ASSERT_TRUE(saved) << log.text();
        EXPECT_EQ(fs::status(fresh).permissions() & fs::perms::all, c.expected) << std::oct << c.mask;
    }
}

TEST(LoadFile, FailuresAreReported) {
    test::TempDir temp;
    CLogMemory log(kLogFailure);
    CClassFile klass(&log);
    EXPECT_FALSE(klass.Load(u""));
    EXPECT_EQ(log.text(), "Null fileName.\n");
    // Cleared between the steps, so each comparison sees the message of one call alone.
    log.clear();
    fs::path missing = temp.path() / "missing.class";
    EXPECT_FALSE(klass.Load(Wide(missing)));
    EXPECT_EQ(log.text(), "Cannot open " + missing.string() + " file.\n");
    log.clear();
    EXPECT_FALSE(klass.Load(Wide(temp.path())));  // a folder
    EXPECT_EQ(log.text(), "Cannot open " + temp.path().string() + " file.\n");
    log.clear();
    EXPECT_FALSE(klass.Save(u""));
    EXPECT_EQ(log.text(), "Null fileName.\n");
}

}  // namespace
}  // namespace vel
