#include "verify/class_verifier.h"

#include <gtest/gtest.h>

#include "verify_fixtures.h"

namespace vel {
namespace {

using test::ArchiveHierarchy;
using test::JdkBaseFolders;
using test::LoadClass;

std::string Describe(const std::filesystem::path& file, const MethodVerdict& verdict) {
    return file.filename().string() + " " + verdict.method + " @" + std::to_string(verdict.offset) + ": " +
           verdict.reason;
}

TEST(ClassVerifier, EveryMethodOfJavacClassesPasses) {
    VEL_REQUIRE_JDK();
    ASSERT_FALSE(JdkBaseFolders().empty());
    for (const std::string release : {"8", "17"}) {
        auto build = test::CompileJavaShared(test::kVariedProgram, {"--release", release});
        ASSERT_TRUE(build.ok) << build.error;
        std::vector<std::filesystem::path> sources{build.classes_dir};
        sources.insert(sources.end(), JdkBaseFolders().begin(), JdkBaseFolders().end());
        ArchiveHierarchy hierarchy(sources);
        std::size_t methods = 0;
        for (const auto& file : build.classes) {
            CLogMemory log{kLogFailure};
            auto klass = LoadClass(file, &log);
            ASSERT_TRUE(klass) << file;
            for (const MethodVerdict& verdict : VerifyClass(*klass, hierarchy)) {
                ++methods;
                EXPECT_EQ(verdict.verdict, Verdict::kPassed) << release << " " << Describe(file, verdict);
            }
        }
        EXPECT_GT(methods, 20u);
    }
}

}  // namespace
}  // namespace vel
