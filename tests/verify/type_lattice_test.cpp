#include "verify/type_lattice.h"

#include <gtest/gtest.h>

#include <array>

#include "verify_fixtures.h"

namespace vel {
namespace {

using test::ArchiveHierarchy;

const std::map<std::string, std::string> kShapes = {
    {"s/Shape.java", "package s; public interface Shape {}\n"},
    {"s/Base.java", "package s; public class Base implements Shape {}\n"},
    {"s/Left.java", "package s; public class Left extends Base {}\n"},
    {"s/Right.java", "package s; public class Right extends Base {}\n"},
    {"s/Orphan.java", "package s; public class Orphan extends Missing {}\n"},
    {"s/Missing.java", "package s; public class Missing {}\n"},
};

// A type given as text: I F J D for the primitives, "null", "uninitialized", or a class name or
// array descriptor.
VType TypeOf(TypeLattice& lattice, const std::string& text) {
    if (text == "I") return VType::Integer();
    if (text == "F") return VType::Float();
    if (text == "J") return VType::Long();
    if (text == "D") return VType::Double();
    if (text == "top") return VType::Top();
    if (text == "null") return VType::Null();
    if (text == "uninitialized") return VType::Uninitialized(3);
    return lattice.Reference(text);
}

std::string TextOf(TypeLattice& lattice, VType type) {
    switch (type.kind) {
        case TypeKind::kTop: return "top";
        case TypeKind::kInteger: return "I";
        case TypeKind::kNull: return "null";
        case TypeKind::kReference: return lattice.Name(type.data);
        default: return "?";
    }
}

// The test's classes (without s/Missing, the superclass of s/Orphan) and the JDK's.
std::unique_ptr<ArchiveHierarchy> ShapesHierarchy(const test::TempDir& dir) {
    auto build = test::CompileJavaShared(kShapes, {"--release", "17"});
    EXPECT_TRUE(build.ok) << build.error;
    std::filesystem::create_directories(dir.path() / "s");
    for (const auto& file : build.classes) {
        if (file.filename() != "Missing.class") std::filesystem::copy_file(file, dir.path() / "s" / file.filename());
    }
    return std::make_unique<ArchiveHierarchy>(std::vector<std::filesystem::path>{dir.path(), test::JdkBaseFolders()[0]});
}

TEST(TypeLattice, AssignabilityFollowsTheJvm) {
    VEL_REQUIRE_JDK();
    test::TempDir dir;
    auto hierarchy = ShapesHierarchy(dir);
    TypeLattice lattice(*hierarchy, std::nullopt);
    struct Case {
        std::string from, to;
        bool assignable;
    };
    const std::vector<Case> cases = {
        {"s/Left", "s/Base", true},
        {"s/Base", "s/Left", false},
        {"s/Left", "s/Right", false},
        {"s/Left", "java/lang/Object", true},
        {"s/Left", "s/Shape", true},
        {"java/lang/String", "s/Shape", true},  // an interface counts as Object
        {"[Ls/Left;", "[Ls/Base;", true},       // arrays of references are covariant
        {"[Ls/Base;", "[Ls/Left;", false},
        {"[[Ls/Left;", "[Ljava/lang/Object;", true},
        {"[I", "[J", false},
        {"[I", "[Ljava/lang/Object;", false},
        {"[I", "java/lang/Object", true},
        {"[I", "java/lang/Cloneable", true},
        {"[Ljava/lang/String;", "java/io/Serializable", true},
        {"[I", "s/Shape", false},  // of the interfaces, arrays are only Cloneable and Serializable
        {"s/Left", "[Ls/Left;", false},
        {"null", "s/Left", true},
        {"null", "[I", true},
        {"uninitialized", "java/lang/Object", false},
        {"I", "F", false},
        {"I", "top", true},
        {"s/Left", "top", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lattice.IsAssignable(TypeOf(lattice, c.from), TypeOf(lattice, c.to)), c.assignable)
            << c.from << " -> " << c.to;
    }
}

TEST(TypeLattice, MergeGivesTheFirstCommonSuperclass) {
    VEL_REQUIRE_JDK();
    test::TempDir dir;
    auto hierarchy = ShapesHierarchy(dir);
    TypeLattice lattice(*hierarchy, std::nullopt);
    const std::vector<std::array<std::string, 3>> cases = {
        {"s/Left", "s/Right", "s/Base"},
        {"s/Left", "s/Base", "s/Base"},
        {"s/Left", "java/lang/String", "java/lang/Object"},
        {"s/Shape", "s/Left", "java/lang/Object"},  // never an interface
        {"[Ls/Left;", "[Ls/Right;", "[Ls/Base;"},
        {"[I", "[J", "java/lang/Object"},
        {"[I", "[I", "[I"},
        {"null", "s/Left", "s/Left"},
        {"I", "F", "top"},
        {"I", "s/Left", "top"},
    };
    for (const auto& [a, b, merged] : cases) {
        EXPECT_EQ(TextOf(lattice, lattice.Merge(TypeOf(lattice, a), TypeOf(lattice, b))), merged) << a << " + " << b;
    }
}

TEST(TypeLattice, AClassNoSourceProvidesIsUnknownNeverAGuess) {
    VEL_REQUIRE_JDK();
    test::TempDir dir;
    auto hierarchy = ShapesHierarchy(dir);
    TypeLattice lattice(*hierarchy, std::nullopt);
    struct Case {
        std::string from, to, unknown;
        bool merge;
    };
    const std::vector<Case> cases = {
        {"s/Left", "s/Nowhere", "s/Nowhere", false},  // is the target an interface?
        {"s/Orphan", "s/Base", "s/Missing", false},   // the chain above Orphan
        {"s/Orphan", "s/Left", "s/Missing", true},
    };
    for (const Case& c : cases) {
        try {
            if (c.merge) lattice.Merge(TypeOf(lattice, c.from), TypeOf(lattice, c.to));
            else lattice.IsAssignable(TypeOf(lattice, c.from), TypeOf(lattice, c.to));
            ADD_FAILURE() << c.from << " -> " << c.to << " was answered";
        } catch (const UnknownClass& unknown) {
            EXPECT_EQ(unknown.name, c.unknown) << c.from << " -> " << c.to;
        }
    }
    // The class being checked is found first, as it stands (here: given another superclass).
    TypeLattice edited(*hierarchy, ClassSummary{"s/Orphan", "s/Right", {}, false});
    EXPECT_TRUE(edited.IsAssignable(TypeOf(edited, "s/Orphan"), TypeOf(edited, "s/Base")));
}

}  // namespace
}  // namespace vel
