/*
 * Runs the restoration of line numbers and local variables on a one-method class and checks the
 * results, the messages and what happens to the class in memory and on disk. The fixture saves the
 * class and keeps the file's bytes as the reference for "disk untouched". RunRestore changes the
 * class object it is given, so tests that loop over cases call SetUp again and clear the message
 * log before each one. The last test needs no fixture and covers the comparison of paths by which
 * a listing is kept from replacing its own class file.
 */
#include "restore/restore_run.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "class_builder.h"
#include "java_build.h"
#include "model/attribute_kind.h"

namespace vel {
namespace {

namespace fs = std::filesystem;

// A class with one method, saved as T.class in a folder of its own, so that it has a path.
class RestoreRunTest : public ::testing::Test {
protected:
    // Also called by the tests between cases: it builds a new class object and saves it over
    // T.class, which drops the attributes and the file changes of the case before. The folder
    // stays the same, so a T.vel written earlier is still there, and its existence proves nothing
    // about a later case.
    void SetUp() override {
        klass_ = test::BuildClass({{u"m", u"(I)I", 0x0008, std::vector<std::uint8_t>{0x1A, 0xAC}}});
        ASSERT_TRUE(klass_);
        ASSERT_TRUE(klass_->Save((temp_.path() / "T.class").u16string()));
        class_bytes_ = test::ReadBytes(ClassPath());
    }
    fs::path ClassPath() const { return temp_.path() / "T.class"; }
    fs::path OutputPath() const { return temp_.path() / "T.vel"; }
    // Counts class attributes of whatever kind. This serves as the test because the built class
    // starts with none and restoring local variables adds none at class level.
    bool HasSourceFile() const { return klass_->Attributes().size() > 0; }

    test::TempDir temp_;
    std::unique_ptr<CClassFile> klass_;
    std::vector<std::uint8_t> class_bytes_;
    CLogDummy objects_;
    CLogMemory messages_{1};
};

TEST_F(RestoreRunTest, BothHalvesReportInOrder) {
    auto result = RunRestore(*klass_, {OutputPath().u16string(), true, true}, &objects_, &messages_);
    EXPECT_EQ(result.line_numbers, RestoreResult::kComplete);
    EXPECT_EQ(result.local_variables, RestoreResult::kComplete);
    // The whole text is compared, so order and spacing count too: a blank line parts the two
    // halves, while the last message ends in a single newline.
    EXPECT_EQ(messages_.raw(),
              "Restoring Line Numbers...\n\n\r  Analysing (1/1): m...\nLine Numbers restored successfully.\n\n"
              "Restoring Local Variables...\n\n\r  Analysing (1/1): m...\nLocal Variables restored successfully.\n");
    EXPECT_TRUE(fs::exists(OutputPath()));
    EXPECT_TRUE(HasSourceFile());
    EXPECT_TRUE(klass_->Modified());
    // The class on disk is the user's to save.
    EXPECT_EQ(test::ReadBytes(ClassPath()), class_bytes_);
}

TEST_F(RestoreRunTest, OnlyTheChosenHalvesRun) {
    struct Case {
        bool line_numbers, local_variables;
        const char* first_message;  // empty: nothing is logged
    };
    const Case cases[] = {
        {false, false, ""},
        {true, false, "Restoring Line Numbers...\n"},
        {false, true, "Restoring Local Variables...\n"},
    };
    for (const Case& c : cases) {
        // Without a new class, the attribute added by the {true, false} case would still be there
        // in the {false, true} case, and HasSourceFile would wrongly hold.
        SetUp();
        messages_.clear();
        auto result = RunRestore(*klass_, {OutputPath().u16string(), c.line_numbers, c.local_variables}, &objects_,
                                 &messages_);
        // A half that was not chosen leaves its result empty, which is distinct from kFailed.
        EXPECT_EQ(result.line_numbers.has_value(), c.line_numbers);
        EXPECT_EQ(result.local_variables.has_value(), c.local_variables);
        // Every text starts with an empty string, so this says nothing for the {false, false}
        // case; the check on empty() below covers it.
        EXPECT_TRUE(messages_.raw().starts_with(c.first_message)) << messages_.raw();
        EXPECT_EQ(messages_.raw().empty(), !c.line_numbers && !c.local_variables);
        EXPECT_EQ(messages_.raw().find("Local Variables") != std::string::npos, c.local_variables);
        EXPECT_EQ(HasSourceFile(), c.line_numbers);
    }
}

TEST_F(RestoreRunTest, LineNumbersRefuseAnEmptyPathOrTheClassFileAndLocalVariablesStillRun) {
    struct Case {
        std::u16string output;
        std::string reason;
    };
    const std::string same = "The disassembled output file ";
    // An empty path fails without a line giving the reason, so the failure message follows the
    // heading directly. The other two cases name the path just as it was passed, "." included.
    const Case cases[] = {
        {u"", ""},
        {ClassPath().u16string(), same + ClassPath().string() + " is the input class file.\n"},
        // Another spelling of the same file.
        {(temp_.path() / "." / "T.class").u16string(),
         same + (temp_.path() / "." / "T.class").string() + " is the input class file.\n"},
    };
    for (const Case& c : cases) {
        SetUp();
        messages_.clear();
        auto result = RunRestore(*klass_, {c.output, true, true}, &objects_, &messages_);
        EXPECT_EQ(result.line_numbers, RestoreResult::kFailed);
        EXPECT_EQ(result.local_variables, RestoreResult::kComplete);
        EXPECT_TRUE(messages_.raw().starts_with("Restoring Line Numbers...\n\n" + c.reason +
                                                "Failed to restore Line Numbers.\n\nRestoring Local Variables...\n"))
            << messages_.raw();
        // The failed half must leave no trace in the class, although the local variables restored
        // after it do change the object.
        EXPECT_FALSE(HasSourceFile());
        // Had the listing been written to the given path, it would have replaced the class file.
        EXPECT_EQ(test::ReadBytes(ClassPath()), class_bytes_);
    }
}

// A run on a copy gives the bytes that the same run on the class itself leaves; a run in which no
// chosen half succeeds gives none. Loaded back, the bytes keep the class's file and the count of
// bytes that followed it there.
TEST_F(RestoreRunTest, RunOnACopyGivesWhatTheRunOnTheClassGives) {
    const struct {
        const char* name;
        bool line_numbers, local_variables;
        // Passing the class's own path as the listing is a simple way to make one half fail while
        // the other can still succeed.
        bool same_file;  // the listing would be the class file: the line numbers fail
        bool gives_bytes;
    } cases[] = {
        {"both halves", true, true, false, true},
        {"local variables only", false, true, false, true},
        {"line numbers only, failing", true, false, true, false},
        {"line numbers failing, local variables done", true, true, true, true},
        {"no half", false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        messages_.clear();
        const RestoreChoice choice{c.same_file ? ClassPath() : OutputPath(), c.line_numbers, c.local_variables};
        // Taken before RunRestore touches klass_, so that both runs start from the same state.
        const auto bytes = klass_->Serialize();
        ASSERT_TRUE(bytes);
        CLogMemory copy_messages{1};
        const RestoredCopy restored = RunRestoreOnCopy(*bytes, ClassPath(), choice, &objects_, &copy_messages);
        EXPECT_EQ(restored.result.line_numbers.has_value(), c.line_numbers);
        EXPECT_EQ(restored.result.local_variables.has_value(), c.local_variables);
        RunRestore(*klass_, choice, &objects_, &messages_);
        EXPECT_EQ(copy_messages.raw(), messages_.raw());
        // Fatal on a mismatch, because the code below dereferences the bytes.
        ASSERT_EQ(restored.bytes.has_value(), c.gives_bytes);
        if (!c.gives_bytes) continue;
        // Both sides are optionals, so this also requires that the class itself could be
        // serialized.
        EXPECT_EQ(restored.bytes, klass_->Serialize());

        CClassFile shown(&objects_);
        auto file = class_bytes_;
        // Two bytes after the end of the class give the file a tail. The restored bytes come from
        // a class that was built in memory and have no such tail, so a count of 2 after
        // LoadRestoredBytes can only be the one kept from the earlier Load.
        file.insert(file.end(), {0xCA, 0xFE});
        test::WriteBytes(ClassPath(), file);
        ASSERT_TRUE(shown.Load(ClassPath()));
        ASSERT_EQ(shown.TrailingByteCount(), 2u);
        ASSERT_TRUE(LoadRestoredBytes(shown, *restored.bytes));
        // The content is now that of the restored bytes, and the tail is not part of what
        // Serialize returns.
        EXPECT_EQ(shown.Serialize(), restored.bytes);
        EXPECT_EQ(shown.FileName(), ClassPath());
        EXPECT_EQ(shown.TrailingByteCount(), 2u);
    }
}

// Identity is decided by the file reached, not by the text of the path: the link and the detour
// through "sub" both lead to A.class. Paths where no file exists, and the empty path, give false
// rather than an error.
TEST(RestoreRunSameFile, TellsTheSameFileThroughLinksAndSpellings) {
    test::TempDir temp;
    const fs::path klass = temp.path() / "A.class";
    test::WriteBytes(klass, {1, 2, 3});
    fs::create_symlink(klass, temp.path() / "link.class");
    // The folder has to exist for the file system to resolve "sub/..", and it also gives a path
    // with the same file name in another place.
    fs::create_directory(temp.path() / "sub");
    const struct {
        fs::path output;
        bool same;
    } cases[] = {
        {klass, true},
        {temp.path() / "link.class", true},
        {temp.path() / "sub" / ".." / "A.class", true},
        {temp.path() / "A.vel", false},
        {temp.path() / "sub" / "A.class", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsSameFile(c.output.u16string(), klass.u16string()), c.same) << c.output;
    }
}

}  // namespace
}  // namespace vel
