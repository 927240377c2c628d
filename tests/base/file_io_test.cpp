// Replacing a file safely: the new contents arrive whole or not at all, the file keeps its mode, a
// read-only file and a folder without write permission are refused with the reason, and a link is
// followed or replaced as asked.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "base/replace_check.h"
#include "java_build.h"
#include "without_root.h"

namespace vel {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::span<const std::uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

mode_t ModeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

using test::NamesIn;

class ReplaceFile : public ::testing::Test {
protected:
    fs::path Dir() const { return temp_.path(); }
    test::TempDir temp_;
};

TEST_F(ReplaceFile, ReplacesWholeAndKeepsTheMode) {
    const struct {
        const char* name;
        mode_t mode;
    } cases[] = {{"private", 0600}, {"shared", 0664}, {"group-read", 0640}, {"executable", 0755}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path file = Dir() / c.name;
        Write(file, "old contents");
        ASSERT_EQ(chmod(file.c_str(), c.mode), 0);
        FileWriteFailure failure;
        EXPECT_TRUE(ReplaceFileContents(file, Bytes("new"), nullptr, &failure));
        EXPECT_EQ(Read(file), "new");
        EXPECT_EQ(ModeOf(file), c.mode);
    }
    EXPECT_EQ(NamesIn(Dir()), (std::vector<std::string>{"executable", "group-read", "private", "shared"}));
}

// The owner's missing write bit is the user's "leave it alone", which root respects as well: the
// file, its mode and the folder stay as they were.
TEST_F(ReplaceFile, ARefusedReadOnlyFileStaysAsItWas) {
    for (mode_t mode : {0444, 0400, 0044, 0555}) {
        SCOPED_TRACE(mode);
        fs::path file = Dir() / "A.class";
        Write(file, "old contents");
        ASSERT_EQ(chmod(file.c_str(), mode), 0);
        FileWriteFailure failure;
        EXPECT_FALSE(ReplaceFileContents(file, Bytes("new"), nullptr, &failure));
        EXPECT_EQ(failure.kind, FileWriteFailure::kReadOnly);
        EXPECT_EQ(FileWriteFailureReason(failure), "File is read-only");
        EXPECT_EQ(Read(file), "old contents");
        EXPECT_EQ(ModeOf(file), mode);
        EXPECT_EQ(NamesIn(Dir()), std::vector<std::string>{"A.class"});
        ASSERT_EQ(chmod(file.c_str(), 0600), 0);
        fs::remove(file);
    }
}

// The question asked before long work says what StagedFile would say, and changes nothing.
TEST_F(ReplaceFile, MayReplaceAnswersAsTheWriteWould) {
    Write(Dir() / "writable.jar", "w");
    Write(Dir() / "read-only.jar", "r");
    ASSERT_EQ(chmod((Dir() / "read-only.jar").c_str(), 0444), 0);
    fs::create_symlink(Dir() / "read-only.jar", Dir() / "link.jar");
    fs::create_directory(Dir() / "folder.jar");
    const struct {
        const char* name;
        bool may;
        FileWriteFailure::Kind kind;
    } cases[] = {
        {"writable.jar", true, FileWriteFailure::kNoPath},
        {"missing.jar", true, FileWriteFailure::kNoPath},
        {"read-only.jar", false, FileWriteFailure::kReadOnly},
        {"link.jar", false, FileWriteFailure::kReadOnly},  // the file the link leads to decides
        {"folder.jar", false, FileWriteFailure::kCannotCreate},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FileWriteFailure failure;
        EXPECT_EQ(MayReplaceFile(Dir() / c.name, &failure), c.may);
        EXPECT_EQ(failure.kind, c.kind);
        EXPECT_EQ(StagedFile::Write(Dir() / c.name, Bytes("new"), LinkHandling::kFollow).has_value(), c.may);
    }
    EXPECT_EQ(Read(Dir() / "read-only.jar"), "r");
    EXPECT_EQ(NamesIn(Dir()), (std::vector<std::string>{"folder.jar", "link.jar", "read-only.jar", "writable.jar"}));
}

TEST_F(ReplaceFile, AFolderWithoutWritePermissionGivesTheSystemsReason) {
    constexpr auto kReachable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(Dir(), kReachable);
    fs::path folder = Dir() / "locked";
    fs::create_directories(folder);
    fs::path existing = folder / "Old.class";
    Write(existing, "old contents");
    fs::permissions(existing, fs::perms::all);  // writable, but its folder is not
    fs::permissions(folder, kReachable & ~fs::perms::owner_write);
    std::string reasons;
    bool refused = test::RunWithoutRootRights([&] {
        bool all = true;
        for (const fs::path& file : {existing, folder / "New.class"}) {
            FileWriteFailure failure;
            all = all && !ReplaceFileContents(file, Bytes("new"), nullptr, &failure) &&
                  failure.kind == FileWriteFailure::kCannotCreate && FileWriteFailureReason(failure) == "Permission denied";
        }
        return all;
    });
    EXPECT_TRUE(refused);
    EXPECT_EQ(Read(existing), "old contents");
    EXPECT_EQ(NamesIn(folder), std::vector<std::string>{"Old.class"});
    fs::permissions(folder, fs::perms::owner_all);
}

// Following keeps the link and changes what it leads to; replacing puts a file in the link's place
// and leaves what it led to alone, wherever that is.
TEST_F(ReplaceFile, ALinkIsFollowedOrReplacedAsAsked) {
    const struct {
        const char* name;
        LinkHandling links;
        bool link_stays;
    } cases[] = {{"follow", LinkHandling::kFollow, true}, {"replace", LinkHandling::kReplace, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path elsewhere = Dir() / c.name / "elsewhere";
        fs::create_directories(elsewhere);
        fs::path target = elsewhere / "target.txt";
        Write(target, "target contents");
        fs::path link = Dir() / c.name / "A.vel";
        fs::create_symlink(target, link);
        FileWriteFailure failure;
        ASSERT_TRUE(ReplaceFileContents(link, Bytes("listing"), nullptr, &failure, c.links))
            << FileWriteFailureReason(failure);
        EXPECT_EQ(fs::is_symlink(link), c.link_stays);
        EXPECT_EQ(Read(link), "listing");
        EXPECT_EQ(Read(target), c.link_stays ? "listing" : "target contents");
        EXPECT_EQ(NamesIn(Dir() / c.name), (std::vector<std::string>{"A.vel", "elsewhere"}));
        EXPECT_EQ(NamesIn(elsewhere), std::vector<std::string>{"target.txt"});
    }
}

// A caller that writes two files puts both in place or neither: a staged file that is never
// committed leaves nothing, and a committed one can be taken back.
TEST_F(ReplaceFile, AStagedFileIsCommittedRevertedOrDropped) {
    fs::path existing = Dir() / "A.vel";
    Write(existing, "old listing");
    fs::path fresh = Dir() / "B.vel";
    {
        auto dropped = StagedFile::Write(existing, Bytes("dropped"), LinkHandling::kReplace);
        ASSERT_TRUE(dropped);
        EXPECT_EQ(NamesIn(Dir()).size(), 2u);  // the temporary file beside the target
    }
    EXPECT_EQ(NamesIn(Dir()), std::vector<std::string>{"A.vel"});
    EXPECT_EQ(Read(existing), "old listing");
    for (const fs::path& file : {existing, fresh}) {
        SCOPED_TRACE(file.string());
        auto staged = StagedFile::Write(file, Bytes("new listing"), LinkHandling::kReplace);
        ASSERT_TRUE(staged);
        ASSERT_TRUE(staged->Commit());
        EXPECT_EQ(Read(file), "new listing");
        staged->Revert();
        staged.reset();
        EXPECT_EQ(NamesIn(Dir()), std::vector<std::string>{"A.vel"});
        EXPECT_EQ(Read(existing), "old listing");
    }
    {
        auto kept = StagedFile::Write(existing, Bytes("kept"), LinkHandling::kReplace);
        ASSERT_TRUE(kept && kept->Commit());
    }
    EXPECT_EQ(NamesIn(Dir()), std::vector<std::string>{"A.vel"});
    EXPECT_EQ(Read(existing), "kept");
}

TEST(FileWriteFailureReason, SaysWhy) {
    EXPECT_EQ(FileWriteFailureReason({FileWriteFailure::kNoPath}), "No file name was given");
    EXPECT_EQ(FileWriteFailureReason({FileWriteFailure::kCannotWrite, ENOSPC}), "No space left on device");
    EXPECT_EQ(FileWriteFailureReason({FileWriteFailure::kCannotCreate, EACCES}), "Permission denied");
}

}  // namespace
}  // namespace vel
