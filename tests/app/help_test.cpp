#include <gtest/gtest.h>

#include "app/help.h"
#include "app/product_info.h"
#include "app_test_support.h"
#include "java_build.h"

namespace vel {
namespace {

namespace fs = std::filesystem;

TEST(OpenHelp, CompiledHelpFirstThenTheHtmlManual) {
    test::TempDir program;
    auto opened = [&] {
        test::RecordingLauncher launcher;
        OpenHelp(launcher, program.path());
        EXPECT_TRUE(launcher.addresses.empty());
        return launcher.files;
    };
    EXPECT_EQ(opened(), std::vector<fs::path>{});

    fs::create_directories(program.path() / "vellmora.chm");  // a folder of that name is no help file
    test::WriteText(program.path() / "help" / "index.html", "<html></html>");
    EXPECT_EQ(opened(), std::vector<fs::path>{program.path() / "help" / "index.html"});

    fs::remove(program.path() / "vellmora.chm");
    test::WriteText(program.path() / "vellmora.chm", "ITSF");
    EXPECT_EQ(opened(), std::vector<fs::path>{program.path() / "vellmora.chm"});
}

TEST(OpenHelp, TheBuildPutsTheManualNextToTheProgram) {
    EXPECT_EQ(test::ReadText(fs::path(VELLMORA_PROGRAM_DIR) / "help" / "index.html"),
              test::ReadText(fs::path(VELLMORA_SOURCE_DIR) / "resources" / "help" / "index.html"));
}

TEST(OpenDonationPage, OpensTheWebPage) {
    test::RecordingLauncher launcher;
    OpenDonationPage(launcher);
    EXPECT_EQ(launcher.addresses, std::vector<std::u16string>{kDonationPage});
    EXPECT_TRUE(launcher.files.empty());
}

}  // namespace
}  // namespace vel
