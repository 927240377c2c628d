#include <gtest/gtest.h>

#include "restore/source_map.h"

namespace vel {
namespace {

// One original line that stands on several listing lines of a method is one range; a new method
// starts a new range even for the same original line; the file id is given once.
TEST(SourceMap, RangesAndText) {
    SourceMapBuilder builder;
    builder.Add(9, 4);
    builder.Add(10, 4);
    builder.Add(12, 4);  // line 11 is a rule line
    builder.Add(13, 5);
    builder.EndMethod();
    builder.Add(17, 5);
    EXPECT_EQ(builder.Text("A.vel", "A.java"),
              "SMAP\nA.vel\nJava\n*S Orig\n*F\n1 A.java\n*L\n4#1:9,4\n5:13\n5:17\n*E\n");
}

// A map this program wrote is read back to look through it; anything else is not taken for one.
TEST(SourceMap, ReadsBackOnlyItsOwnMaps) {
    SourceMapBuilder builder;
    builder.Add(9, 4);
    builder.Add(11, 4);
    builder.Add(12, 7);
    auto earlier = ParseEarlierSourceMap(builder.Text("A.vel", "A.java"));
    ASSERT_TRUE(earlier);
    EXPECT_EQ(earlier->original_file, "A.java");
    const std::pair<std::uint32_t, std::optional<std::uint32_t>> lookups[] = {
        {8, std::nullopt}, {9, 4}, {10, 4}, {11, 4}, {12, 7}, {13, std::nullopt}};
    for (auto [line, original] : lookups) EXPECT_EQ(earlier->OriginalOf(line), original) << line;

    for (const char* other : {"", "SMAP\nA.vel\nJSP\n*S JSP\n*F\n1 a.jsp\n*L\n1:3\n*E\n",
                              "SMAP\nA.vel\nJava\n*S Orig\n*F\n1 A.java\n*L\n4#1:9,0\n*E\n",
                              "SMAP\nA.vel\nJava\n*S Orig\n*F\n1 A.java\n*L\n4#1:9\n*E\n*S X\n",
                              "SMAP\nA.vel\nJava\n*S Orig\n*F\n1 A.java\n*L\n4#1:9\n3:8\n*E\n"}) {
        EXPECT_FALSE(ParseEarlierSourceMap(other)) << other;
    }
}

}  // namespace
}  // namespace vel
