#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "base/paths.h"
#include "base/text_convert.h"
#include "java_build.h"

namespace vel {
namespace {

TEST(NormalizePath, Cases) {
    struct Case {
        std::u16string in;
        std::u16string out;
        bool ok;
    } cases[] = {
        {u"/w/x/../A.class", u"/w/A.class", true},
        {u"/w/x/./A.class", u"/w/x/A.class", true},
        {u"/w/x//A.class", u"/w/x/A.class", true},
        {u"/w///x////A", u"/w/x/A", true},
        {u"//srv/share/dir/../A", u"//srv/share/A", true},   // a leading pair is kept
        {u"/a/b/c/../../d", u"/a/d", true},
        {u"A.class", u"A.class", true},
        {u"/w/..x/A", u"/w/..x/A", true},                    // ".." inside a name is a name
        {u"/w/x/..", u"/w/x/..", true},                       // not followed by a separator
        {u"/w/x/.hidden/../A", u"/w/x/A", true},
        {u"../A", u"../A", false},                            // nothing to remove
        {u"/../x", u"/../x", false},                          // the root is not a component
        {u"//../x", u"//../x", false},
        {u"a/../../b", u"../b", false},                       // stops where it fails
    };
    for (const auto& c : cases) {
        std::u16string path = c.in;
        EXPECT_EQ(NormalizePath(path), c.ok) << Utf16ToUtf8(c.in).value();
        EXPECT_EQ(path, c.out) << Utf16ToUtf8(c.in).value();
    }
}

// Runs the body with the current directory set to `dir` and restores it.
template <typename Body>
void InDirectory(const std::filesystem::path& dir, Body body) {
    auto before = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    body();
    std::filesystem::current_path(before);
}

TEST(AbsolutePath, JoinsRelativePathsToTheCurrentDirectory) {
    test::TempDir temp;
    auto x = temp.path() / "w" / "x";
    std::filesystem::create_directories(x);
    const std::string w = (temp.path() / "w").string();
    using Path = std::filesystem::path;
    InDirectory(x, [&] {
        EXPECT_EQ(AbsolutePath("../A.class"), Path(w + "/A.class"));
        EXPECT_EQ(AbsolutePath("./A.class"), Path(w + "/x/A.class"));
        EXPECT_EQ(AbsolutePath("/d/x/../A.class"), Path("/d/x/../A.class"));  // absolute: unchanged
        // A name that is no UTF-8 keeps its bytes.
        EXPECT_EQ(AbsolutePath("../\xE9\xFF.class")->native(), w + "/\xE9\xFF.class");
    });
    InDirectory("/", [&] { EXPECT_EQ(AbsolutePath("A.class"), Path("/A.class")); });  // "//A" collapses
}

TEST(DisplayPath, ShowsBytesThatAreNoUtf8AsReplacementCharacters) {
    EXPECT_EQ(DisplayPath("/w/Caf\xC3\xA9.class"), u"/w/Caf\u00E9.class");
    EXPECT_EQ(DisplayPath("/w/Caf\xE9 \xFF.class"), u"/w/Caf\uFFFD \uFFFD.class");
    EXPECT_EQ(PathFromText(u"/w/Caf\u00E9.class").native(), "/w/Caf\xC3\xA9.class");
}

TEST(ProgramDirectory, IsTheFolderOfTheRunningExecutable) {
    auto dir = ProgramDirectory();
    ASSERT_TRUE(dir);
    EXPECT_EQ(dir->back(), u'/');
    auto exe = std::filesystem::read_symlink("/proc/self/exe");
    EXPECT_EQ(*dir, Utf8ToUtf16(exe.parent_path().string() + "/"));
}

// A ':'-separated list as PATH and class paths write it: empty parts (doubled, leading or trailing
// separators) name nothing.
TEST(SplitPathList, Cases) {
    using Parts = std::vector<std::string_view>;
    EXPECT_EQ(SplitPathList("/usr/bin:/bin"), (Parts{"/usr/bin", "/bin"}));
    EXPECT_EQ(SplitPathList("::a.jar:lib/*::classes:"), (Parts{"a.jar", "lib/*", "classes"}));
    EXPECT_EQ(SplitPathList("one"), (Parts{"one"}));
    EXPECT_EQ(SplitPathList(":"), Parts{});
    EXPECT_EQ(SplitPathList(""), Parts{});
}

}  // namespace
}  // namespace vel
