// Jmods (a zip behind the JDK's 4-byte header) and folders of classes, opened, read and saved.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>

#include "archive/archive.h"
#include "archive_test_support.h"

namespace vel {
namespace {

namespace fs = std::filesystem;

// The newline that ends the text gives no extra element: "a\nb\n" becomes a and b, and an empty
// text gives no lines. Empty lines in between are kept.
std::vector<std::string> Lines(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// When the JDK lookup finds nothing, the bare name is returned and running it depends on the
// search path.
std::string JdkTool(const char* name) { return test::JdkTool(name).value_or(name); }

TEST(JmodTest, TheJdksOwnModuleListsWhatItsJmodToolListsAndSavesUnchanged) {
    VEL_REQUIRE_JDK();
    // The javac found may be a link, so it is resolved first. From bin/javac in the JDK's own
    // folder two steps up lead to that folder, which holds jmods.
    fs::path jmod = fs::canonical(JdkTool("javac")).parent_path().parent_path() / "jmods" / "java.logging.jmod";
    ASSERT_TRUE(fs::exists(jmod)) << jmod;
    ArchiveError error;
    auto archive = Archive::Open(jmod, &error);
    ASSERT_TRUE(archive) << error.reason;
    EXPECT_EQ(archive->Kind(), ArchiveKind::kJmod);
    EXPECT_EQ(archive->Notes(), std::vector<std::string>{});
    test::CommandResult listed = test::RunCommand({JdkTool("jmod"), "list", jmod.string()});
    ASSERT_EQ(listed.exit_code, 0) << listed.output;
    // The lists are compared in order, so the archive must give its entries in the same sequence
    // as the tool.
    EXPECT_EQ(test::EntryNames(*archive), Lines(listed.output));
    // No entry is skipped here: every name listed in a jmod must also be readable.
    for (std::size_t i = 0; i < archive->Entries().size(); ++i) {
        EXPECT_TRUE(archive->Read(i, &error)) << error.reason;
    }
    test::TempDir dir;
    ASSERT_TRUE(WriteArchive(*archive, {}, dir.path() / "saved.jmod", &error)) << error.reason;
    // The comparison covers the whole file, so the header in front of the zip must be written back
    // too.
    EXPECT_EQ(test::ReadBytes(dir.path() / "saved.jmod"), test::ReadBytes(jmod));
}

// The change goes through a full circle: compile, pack with the JDK's tool, change and save here,
// then unpack with the tool and run.
TEST(JmodTest, ASavedJmodKeepsItsHeaderAndTheJmodToolExtractsTheChange) {
    VEL_REQUIRE_JDK();
    test::TempDir dir;
    // The module descriptor is compiled along with the class because the jmod tool needs one to
    // create a module file.
    test::JavaBuild build = test::CompileJava(
        dir.path(),
        {{"module-info.java", "module app { exports p; }"},
         {"p/Main.java", "package p; public class Main { public static void main(String[] a) { System.out.println(\"" +
                             std::string(test::kGreeting) + "\"); } }"}},
        {"--release", "17"});
    ASSERT_TRUE(build.ok) << build.error;
    fs::path jmod = dir.path() / "app.jmod";
    test::CommandResult made =
        test::RunCommand({JdkTool("jmod"), "create", "--class-path", build.classes_dir.string(), "--main-class", "p.Main", jmod.string()});
    ASSERT_EQ(made.exit_code, 0) << made.output;

    ArchiveError error;
    auto archive = Archive::Open(jmod, &error);
    ASSERT_TRUE(archive) << error.reason;
    EXPECT_EQ(archive->Kind(), ArchiveKind::kJmod);
    // Class files lie below classes/ in a jmod, so lookups must use the names with that prefix.
    EXPECT_EQ(test::EntryNames(*archive), (std::vector<std::string>{"classes/module-info.class", "classes/p/Main.class"}));
    auto main = archive->Find("classes/p/Main.class");
    auto contents = archive->Read(*main, &error);
    ASSERT_TRUE(contents) << error.reason;
    // The contents must equal what the compiler wrote, which shows that offsets are counted
    // correctly behind the header.
    EXPECT_EQ(*contents, test::ReadBytes(build.classes_dir / "p" / "Main.class"));

    ArchiveChanges changes;
    changes.contents[*main] = test::ReplaceText(*contents, test::kGreeting, test::kChangedGreeting);
    fs::path saved = dir.path() / "saved.jmod";
    ASSERT_TRUE(WriteArchive(*archive, changes, saved, &error)) << error.reason;
    auto bytes = test::ReadBytes(saved);
    // The iterator range below reaches 4 bytes in, so a shorter file must stop the test first.
    ASSERT_GE(bytes.size(), 4u);
    // The header is the letters JM followed by the version, major 1 and minor 0.
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 4), (std::vector<std::uint8_t>{'J', 'M', 1, 0}));

    fs::path extracted = dir.path() / "extracted";
    test::CommandResult extract = test::RunCommand({JdkTool("jmod"), "extract", "--dir", extracted.string(), saved.string()});
    ASSERT_EQ(extract.exit_code, 0) << extract.output;
    // The tool unpacks the classes below classes/, so that folder and not the extraction root is
    // the class path.
    test::CommandResult run = test::RunJava({"-Xverify:all", "-cp", (extracted / "classes").string(), "p.Main"});
    EXPECT_EQ(run.output, std::string(test::kChangedGreeting) + "\n");
}

// A folder of files, with links that lead out of it and into it.
struct FolderFixture {
    // Members are initialized in the order of their declaration, and root is built from dir, so
    // dir must stay first. It also keeps the folder alive as long as the fixture.
    test::TempDir dir;
    fs::path root = dir.path() / "app";
    FolderFixture() {
        fs::create_directories(root / "p" / "q");
        fs::create_directories(dir.path() / "outside");
        test::WriteBytes(root / "p" / "q" / "B.class", {1, 2, 3});
        test::WriteBytes(root / "p" / "A.class", {4, 5});
        test::WriteBytes(root / "README", {'r'});
        test::WriteBytes(dir.path() / "outside" / "Secret.class", {9});
        // The three links cover different cases: a file outside, a folder outside and a file
        // inside. Each would add a name to the listing if it were followed.
        fs::create_symlink(dir.path() / "outside" / "Secret.class", root / "p" / "Secret.class");
        fs::create_directory_symlink(dir.path() / "outside", root / "linked");
        fs::create_symlink(root / "README", root / "readme-link");
    }
};

// The listing is checked first. Then a file is swapped for a link, to show that reading checks the
// file again and does not rely on the listing.
TEST(FolderTest, ListsEveryRegularFileSortedAndFollowsNoLink) {
    FolderFixture folder;
    ArchiveError error;
    auto archive = Archive::Open(folder.root, &error);
    ASSERT_TRUE(archive) << error.reason;
    EXPECT_EQ(archive->Kind(), ArchiveKind::kFolder);
    // The order is by character code, so the capital R comes before p, and p/A.class before
    // p/q/B.class.
    EXPECT_EQ(test::EntryNames(*archive), (std::vector<std::string>{"README", "p/A.class", "p/q/B.class"}));
    // The linked folder counts as one link, whatever it holds, which makes three with the two file
    // links.
    EXPECT_EQ(archive->Notes(), std::vector<std::string>{"3 symbolic links were not followed"});
    EXPECT_EQ(archive->Entries()[2].size, 3u);
    EXPECT_EQ(archive->Read(2, &error), (std::vector<std::uint8_t>{1, 2, 3}));

    // A file that became a link after the listing is not read through it.
    fs::remove(folder.root / "p" / "A.class");
    fs::create_symlink(folder.dir.path() / "outside" / "Secret.class", folder.root / "p" / "A.class");
    // Index 1 still means p/A.class in the old listing. Following the link would return the byte 9
    // from outside the folder.
    EXPECT_FALSE(archive->Read(1, &error));
    EXPECT_EQ(error.reason, "File p/A.class is no longer a regular file");
}

TEST(FolderTest, SavingInPlaceWritesTheChangedAndRemovesTheRemovedFiles) {
    FolderFixture folder;
    ArchiveError error;
    auto archive = Archive::Open(folder.root, &error);
    ASSERT_TRUE(archive) << error.reason;
    ArchiveChanges changes;
    changes.contents[*archive->Find("p/q/B.class")] = {7, 7};
    changes.removed.insert(*archive->Find("README"));
    // The target is the opened folder itself, so files that are neither changed nor removed must
    // simply stay.
    ASSERT_TRUE(WriteArchive(*archive, changes, folder.root, &error)) << error.reason;
    EXPECT_EQ(test::ReadBytes(folder.root / "p" / "q" / "B.class"), (std::vector<std::uint8_t>{7, 7}));
    EXPECT_EQ(test::ReadBytes(folder.root / "p" / "A.class"), (std::vector<std::uint8_t>{4, 5}));
    EXPECT_FALSE(fs::exists(folder.root / "README"));
    // The changed file must be alone in its folder, so a temporary file left beside it would show
    // here.
    EXPECT_EQ(test::NamesIn(folder.root / "p" / "q"), std::vector<std::string>{"B.class"});
    // The links still point here, so this would show a write that went through one of them.
    EXPECT_EQ(test::ReadBytes(folder.dir.path() / "outside" / "Secret.class"), std::vector<std::uint8_t>{9});
}

TEST(FolderTest, SavingAsANewFolderWritesEveryEntry) {
    FolderFixture folder;
    ArchiveError error;
    auto archive = Archive::Open(folder.root, &error);
    ASSERT_TRUE(archive) << error.reason;
    ArchiveChanges changes;
    changes.contents[*archive->Find("p/A.class")] = {8};
    changes.removed.insert(*archive->Find("README"));
    fs::path copy = folder.dir.path() / "copy";
    // The target does not exist yet, so the save has to create the folders and write the unchanged
    // entries as well as the changed one.
    ASSERT_TRUE(WriteArchive(*archive, changes, copy, &error)) << error.reason;
    auto saved = Archive::Open(copy, &error);
    ASSERT_TRUE(saved) << error.reason;
    EXPECT_EQ(test::EntryNames(*saved), (std::vector<std::string>{"p/A.class", "p/q/B.class"}));
    EXPECT_EQ(test::ReadBytes(copy / "p" / "A.class"), std::vector<std::uint8_t>{8});
    EXPECT_EQ(test::ReadBytes(copy / "p" / "q" / "B.class"), (std::vector<std::uint8_t>{1, 2, 3}));
    // The original stays as it was.
    EXPECT_EQ(test::ReadBytes(folder.root / "p" / "A.class"), (std::vector<std::uint8_t>{4, 5}));

    // The target is an existing regular file, and the refusal must come even though there are no
    // changes to write.
    EXPECT_FALSE(WriteArchive(*archive, {}, folder.dir.path() / "outside" / "Secret.class", &error));
    EXPECT_EQ(error.reason, "A folder can only be saved as a folder");
}

// The name ends in .jar, but the path is not there, so the system's error is expected and not one
// about the zip format.
TEST(FolderTest, AMissingPathIsRefusedWithTheSystemsReason) {
    test::TempDir dir;
    ArchiveError error;
    EXPECT_FALSE(Archive::Open(dir.path() / "missing.jar", &error));
    EXPECT_EQ(error.reason, "No such file or directory");
}

}  // namespace
}  // namespace vel
