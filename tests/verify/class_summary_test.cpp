/*
 * Checks that a class's name, superclass, interfaces and interface flag come out the same whether
 * read straight from the bytes or from the loaded model. Both tests compile the same two sources;
 * the second then shortens and damages the bytes of one class to see when the reader gives
 * nothing.
 */
#include <gtest/gtest.h>

#include "base/logger.h"
#include "java_build.h"
#include "verify/class_summary.h"

namespace vel {
namespace {

using test::CompileJavaShared;
using test::ReadBytes;

// The escapes in get() put a two-byte character and a zero character into the constant pool, so a
// reader has to step over strings by their byte length.
const std::map<std::string, std::string> kSources = {
    {"p/Shape.java", "package p; public interface Shape extends Comparable<Shape>, Cloneable { double area(); }"},
    {"p/Square.java",
     "package p; public class Square extends java.util.AbstractList<String> implements Shape, java.io.Serializable {\n"
     "  public double area() { return 1; }\n"
     "  public int compareTo(Shape o) { return 0; }\n"
     "  public String get(int i) { return \"\\u00e9\\u0000\"; }\n"
     "  public int size() { return 0; }\n"
     "}"},
};

std::filesystem::path ClassPath(const test::JavaBuild& build, const std::string& name) {
    return build.classes_dir / (name + ".class");
}

TEST(ClassSummary, ReadFromBytesAndFromTheModelAgree) {
    VEL_REQUIRE_JDK();
    auto build = CompileJavaShared(kSources, {});
    ASSERT_TRUE(build.ok) << build.error;
    const std::vector<std::pair<std::string, ClassSummary>> cases = {
        {"p/Shape", {"p/Shape", "java/lang/Object", {"java/lang/Comparable", "java/lang/Cloneable"}, true}},
        {"p/Square", {"p/Square", "java/util/AbstractList", {"p/Shape", "java/io/Serializable"}, false}},
    };
    for (const auto& [name, expected] : cases) {
        auto bytes = ReadBytes(ClassPath(build, name));
        EXPECT_EQ(ReadClassSummary(bytes), expected) << name;
        CLogMemory log{kLogFailure};
        CClassFile klass{&log};
        ASSERT_TRUE(klass.LoadFromBytes(bytes, name + ".class"));
        EXPECT_EQ(SummaryOf(klass), expected) << name;
    }
}

TEST(ClassSummary, CutOffOrForeignBytesGiveNone) {
    VEL_REQUIRE_JDK();
    auto build = CompileJavaShared(kSources, {});
    ASSERT_TRUE(build.ok) << build.error;
    auto bytes = ReadBytes(ClassPath(build, "p/Square"));
    auto full = ReadClassSummary(bytes);
    ASSERT_TRUE(full);
    // The interfaces end 2 + 2 * 2 bytes after the super_class field; every shorter prefix is cut
    // off before them and must give none, the whole file's summary from any longer one.
    std::size_t interfaces_end = 0;
    // Starts at the empty prefix and stops at the first length that yields a summary, which must
    // already be complete.
    for (std::size_t length = 0; length <= bytes.size(); ++length) {
        auto summary = ReadClassSummary(std::span(bytes).first(length));
        if (summary) {
            interfaces_end = length;
            EXPECT_EQ(summary, full);
            break;
        }
    }
    // Magic, versions and constant pool count alone take 10 bytes, so a summary from so few would
    // be invented.
    ASSERT_GT(interfaces_end, 10u);
    std::vector<std::uint8_t> not_a_class = bytes;
    // Breaks the first byte of the magic number 0xCAFEBABE and leaves the rest intact.
    not_a_class[0] = 0;
    EXPECT_FALSE(ReadClassSummary(not_a_class));
}

}  // namespace
}  // namespace vel
