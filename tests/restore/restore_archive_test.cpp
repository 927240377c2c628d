// Where the listings of an archive's classes go: the folder beside the archive and the path of each
// class's package inside it, never outside it.

#include "restore/restore_archive.h"

#include <gtest/gtest.h>

namespace vel {
namespace {

TEST(ArchiveListings, TheFolderIsBesideTheArchiveNamedLikeIt) {
    const struct {
        const char* input;
        std::optional<std::filesystem::path> folder;
    } cases[] = {
        {"/work/app.jar", "/work/app.vel"},
        {"/work/lib/app.jmod", "/work/lib/app.vel"},
        {"/work/classes", "/work/classes.vel"},
        {"/work/classes/", "/work/classes.vel"},
        {"/work/./build/../classes//", "/work/classes.vel"},
        {"/work/app", "/work/app.vel"},
        {"/", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ListingFolderFor(c.input), c.folder) << c.input;
}

TEST(ArchiveListings, EachClassAtItsPackagePath) {
    using std::string_view_literals::operator""sv;
    const struct {
        std::string_view class_name;
        std::string_view entry;
        std::optional<std::filesystem::path> listing;
    } cases[] = {
        {"com/x/Y", "com/x/Y.class", "com/x/Y.vel"},
        {"com/x/Y$Inner", "com/x/Y$Inner.class", "com/x/Y$Inner.vel"},
        {"Top", "Top.class", "Top.vel"},
        // The class's own name decides, wherever the archive files it.
        {"com/x/Y", "WEB-INF/classes/com/x/Y.class", "com/x/Y.vel"},
        {"com/x/Y", "classes/com/x/Y.class", "com/x/Y.vel"},
        // A multi-release version's class beside the base one.
        {"com/x/Y", "META-INF/versions/11/com/x/Y.class", "META-INF/versions/11/com/x/Y.vel"},
        {"module-info", "META-INF/versions/9/module-info.class", "META-INF/versions/9/module-info.vel"},
        {"com/x/Y", "META-INF/versions/eleven/com/x/Y.class", "com/x/Y.vel"},
        // Names that are no safe path inside the folder.
        {"../../etc/passwd", "x.class", std::nullopt},
        {"com/../../Y", "x.class", std::nullopt},
        {"/abs/Y", "x.class", std::nullopt},
        {"com//Y", "x.class", std::nullopt},
        {"com/./Y", "x.class", std::nullopt},
        {"com/x/", "x.class", std::nullopt},
        {"", "x.class", std::nullopt},
        {"com/Y\0Z"sv, "x.class", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ListingPathFor(c.class_name, c.entry), c.listing) << c.class_name << " in " << c.entry;
    }
}

}  // namespace
}  // namespace vel
