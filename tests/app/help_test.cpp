/*
 * Checks which file or web page the help and donation commands hand to the desktop, and what the
 * user is told when the help cannot be shown. A temporary folder plays the program folder, a
 * recording launcher collects what would have been opened, and a scripted interaction collects the
 * message boxes. One test looks at the real build output instead and compares its manual with the
 * source.
 */
#include <gtest/gtest.h>

#include "app/help.h"
#include "app/product_info.h"
#include "app_test_support.h"
#include "base/text_convert.h"
#include "java_build.h"
#include "scripted_interaction.h"

namespace vel {
namespace {

namespace fs = std::filesystem;

TEST(OpenHelp, CompiledHelpFirstThenTheHtmlManual) {
    test::TempDir program;
    test::ScriptedInteraction ui;
    // Each call gets a new launcher, so the returned list holds only what that one call opened.
    // Help must come from a file, hence no address may be recorded.
    auto opened = [&] {
        test::RecordingLauncher launcher;
        OpenHelp(ui, launcher, nullptr, program.path());
        EXPECT_TRUE(launcher.addresses.empty());
        return launcher.files;
    };
    fs::create_directories(program.path() / "vellmora.chm");  // a folder of that name is no help file
    test::WriteText(program.path() / "help" / "index.html", "<html></html>");
    EXPECT_EQ(opened(), std::vector<fs::path>{program.path() / "help" / "index.html"});

    // The folder has to go first, since a file cannot be written under a name that a directory
    // holds.
    fs::remove(program.path() / "vellmora.chm");
    test::WriteText(program.path() / "vellmora.chm", "ITSF");
    // The manual from the first half is still there, so this shows that the .chm file takes
    // precedence over it.
    EXPECT_EQ(opened(), std::vector<fs::path>{program.path() / "vellmora.chm"});
    EXPECT_TRUE(ui.prompts.empty());
}

// Without a browser, or without the manual, the user is told in a message box.
TEST(OpenHelp, SaysInAMessageWhenTheHelpCannotBeShown) {
    test::TempDir program;
    const fs::path manual = program.path() / "help" / "index.html";
    struct Case {
        const char* what;
        bool manual_there;
        bool desktop_accepts;
        std::u16string message;
    } cases[] = {
        {"no browser", true, false, u"No web browser could be started to show the help:\n" + Utf8ToUtf16(manual.string())},
        {"no manual", false, true, u"The help was not found: it belongs in " + Utf8ToUtf16(manual.string())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one program folder; without this the "no manual" case would find the
        // file written for "no browser".
        fs::remove_all(program.path() / "help");
        if (c.manual_there) test::WriteText(manual, "<html></html>");
        test::ScriptedInteraction ui;
        test::RecordingLauncher launcher;
        launcher.accepts = c.desktop_accepts;
        ui.message_answers = {MessageAnswer::kOk};
        OpenHelp(ui, launcher, nullptr, program.path());
        // Fatal on purpose: the checks below index prompts[0].
        ASSERT_EQ(ui.prompts.size(), 1u);
        EXPECT_EQ(ui.prompts[0].caption, u"Help");
        EXPECT_EQ(ui.prompts[0].icon, MessageIcon::kError);
        EXPECT_EQ(ui.prompts[0].text, c.message);
    }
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
