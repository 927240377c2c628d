#include "app/verify_context.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/command_names.h"
#include "base/logger.h"
#include "java_build.h"
#include "model/constant_pool.h"

namespace vel {
namespace {

namespace fs = std::filesystem;

const std::map<std::string, std::string> kSources = {
    {"p/Base.java", "package p; public class Base {}"},
    {"p/Square.java", "package p; public class Square extends Base {}"},
    {"p/Circle.java", "package p; public class Circle extends Base implements Runnable { public void run() {} }"},
};
const ClassSummary kSquare{"p/Square", "p/Base", {}, false};
const ClassSummary kObject{"java/lang/Object", std::nullopt, {}, false};

// Every Utf8 constant spelled `from` now spells `to`.
bool RenameUtf8(CClassFile& klass, std::string_view from, std::u16string_view to) {
    bool renamed = false;
    for (std::size_t index = 1; index < klass.Pool().size(); ++index) {
        const CONSTANT_Utf8_info* utf8 = Utf8At(klass.Pool(), index);
        if (utf8 && utf8->String() == from) {
            klass.Pool()[index] = std::make_unique<CONSTANT_Utf8_info>(std::u16string(to), nullptr);
            renamed = true;
        }
    }
    return renamed;
}

class VerifyContextTest : public ::testing::Test {
protected:
    void SetUp() override {
        VEL_REQUIRE_JDK();
        build_ = test::CompileJavaShared(kSources, {});
        ASSERT_TRUE(build_.ok) << build_.error;
    }

    test::TempDir temp_;
    test::JavaBuild build_;
    CLogDummy logger_;
};

// A class alone: itself and the JDK's classes, but not the classes beside it in its folder.
TEST_F(VerifyContextTest, ClassAloneSeesItselfAndTheJdk) {
    CClassFile klass(&logger_);
    ASSERT_TRUE(klass.Load(build_.classes_dir / "p" / "Square.class"));
    auto hierarchy = HierarchyForClass(klass);
    EXPECT_EQ(hierarchy->Find("p/Square"), kSquare);
    EXPECT_EQ(hierarchy->Find("java/lang/Object"), kObject);
    EXPECT_EQ(hierarchy->Find("p/Base"), std::nullopt);
}

// A workspace: the classes as edited (a class renamed and given another superclass no longer has
// its old name), the others as in the jar, then the JDK's; a hierarchy made before an edit keeps
// what it was made from.
TEST_F(VerifyContextTest, WorkspaceSeesEditedClassesAsEdited) {
    const fs::path jar = temp_.path() / "app.jar";
    auto made = test::RunCommand({*test::JdkTool("jar"), "--create", "--file", jar.string(), "-C", build_.classes_dir.string(), "."});
    ASSERT_EQ(made.exit_code, 0) << made.output;
    Document shown;
    std::u16string reason;
    auto workspace = Workspace::Open(jar, shown, &logger_, &reason);
    ASSERT_TRUE(workspace);

    auto before = HierarchyForWorkspace(*workspace);
    EXPECT_EQ(before->Find("p/Square"), kSquare);
    ASSERT_TRUE(workspace->Choose(*workspace->Find("p/Square.class"), &reason));
    ASSERT_EQ(shown.Apply(EditName(u"class names"),
                          [](CClassFile& klass) {
                              return RenameUtf8(klass, "p/Square", u"p/Renamed") && RenameUtf8(klass, "p/Base", u"p/Other");
                          }),
              EditResult::kApplied);
    // Another class chosen: the edited one is kept aside, still loaded.
    ASSERT_TRUE(workspace->Choose(*workspace->Find("p/Circle.class"), &reason));

    auto after = HierarchyForWorkspace(*workspace);
    EXPECT_EQ(after->Find("p/Renamed"), (ClassSummary{"p/Renamed", "p/Other", {}, false}));
    EXPECT_EQ(after->Find("p/Square"), std::nullopt);
    EXPECT_EQ(after->Find("p/Circle"), (ClassSummary{"p/Circle", "p/Base", {"java/lang/Runnable"}, false}));
    EXPECT_EQ(after->Find("p/Base"), (ClassSummary{"p/Base", "java/lang/Object", {}, false}));
    EXPECT_EQ(after->Find("java/lang/Object"), kObject);
    EXPECT_EQ(before->Find("p/Square"), kSquare);
    EXPECT_EQ(before->Find("p/Renamed"), std::nullopt);
}

}  // namespace
}  // namespace vel
