/*
 * Tests the desktop entry that offers the program for Java class files: registering, checking and
 * removing it, and the messages shown on the way. The state lives in the entry file, so separate
 * ShellVerb objects for different executables see each other's registrations through it. Check
 * compares the file's Exec command with its own and, when allowed to ask, offers to replace a
 * foreign one. Each test works in a temporary folder with a scripted interaction, whose answers
 * must be set before the call that shows a box.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "app/desktop_paths.h"
#include "app/shell_verb.h"
#include "app_test_support.h"
#include "java_build.h"
#include "scripted_interaction.h"

namespace vel {
namespace {

namespace fs = std::filesystem;
using test::ScriptedInteraction;

class ShellVerbTest : public ::testing::Test {
protected:
    // Neither folder above the file exists at first, so a first Register has to create them.
    fs::path EntryFile() const { return temp_.path() / "data" / "applications" / "vellmora-edit.desktop"; }
    ShellVerb Verb(const fs::path& executable = "/opt/vellmora/vellmora") { return ShellVerb(ui_, EntryFile(), executable); }

    void ExpectMessage(std::size_t index, std::u16string caption, std::u16string text, MessageIcon icon) {
        // Leaves only this helper, not the calling test; it keeps the lines below from indexing
        // past the prompts.
        ASSERT_LT(index, ui_.prompts.size());
        EXPECT_EQ(ui_.prompts[index].caption, caption);
        EXPECT_EQ(ui_.prompts[index].text, text);
        EXPECT_EQ(ui_.prompts[index].icon, icon);
    }

    test::TempDir temp_;
    ScriptedInteraction ui_;
};

TEST_F(ShellVerbTest, RegisterCheckUnregister) {
    ShellVerb verb = Verb();
    EXPECT_EQ(verb.Check(nullptr, true), ShellVerbState::kNone);

    ui_.message_answers = {MessageAnswer::kOk};
    ASSERT_TRUE(verb.Register(nullptr, false));
    // The whole file is compared, so a changed key or order fails here. The path is quoted because
    // it may hold spaces, and %f is where the desktop puts the one file to open.
    EXPECT_EQ(test::ReadText(EntryFile()),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Edit with Vellmora\n"
              "MimeType=application/x-java;\n"
              "Exec=\"/opt/vellmora/vellmora\" %f\n"
              "Icon=vellmora\n"
              "NoDisplay=true\n"
              "Terminal=false\n");
    ExpectMessage(0, u"Vellmora", u"Shell extension registered successfully.", MessageIcon::kInformation);
    EXPECT_EQ(verb.Check(nullptr, true), ShellVerbState::kThisProgram);

    ui_.message_answers = {MessageAnswer::kOk};
    ASSERT_TRUE(verb.Unregister(nullptr, false));
    EXPECT_FALSE(fs::exists(EntryFile()));
    // Only the entry is deleted; the folder is shared with the entries of other programs.
    EXPECT_TRUE(fs::exists(EntryFile().parent_path()));
    ExpectMessage(1, u"Vellmora", u"Shell extension successfully unregistered.", MessageIcon::kInformation);
    EXPECT_EQ(verb.Check(nullptr, true), ShellVerbState::kNone);
    EXPECT_EQ(ui_.prompts.size(), 2u);
}

TEST_F(ShellVerbTest, QuietChangesSayNothing) {
    ShellVerb verb = Verb();
    ASSERT_TRUE(verb.Register(nullptr, true));
    ASSERT_TRUE(verb.Unregister(nullptr, true));
    EXPECT_TRUE(ui_.prompts.empty());
}

TEST_F(ShellVerbTest, VerbOfAnotherExecutable) {
    ASSERT_TRUE(Verb("/old/place/vellmora").Register(nullptr, true));
    ShellVerb verb = Verb();

    // Without leave to ask, a foreign verb is reported and left alone.
    EXPECT_EQ(verb.Check(nullptr, false), ShellVerbState::kOtherProgram);
    EXPECT_TRUE(ui_.prompts.empty());

    ui_.message_answers = {MessageAnswer::kNo};
    EXPECT_EQ(verb.Check(nullptr, true), ShellVerbState::kOtherProgram);
    ASSERT_EQ(ui_.prompts.size(), 1u);
    ExpectMessage(0, u"Vellmora",
                  u"Vellmora shell extension is already registered for the different executable:\n"
                  u"\"/old/place/vellmora\" %f\n\nWould you like to update it to: ?\n\"/opt/vellmora/vellmora\" %f",
                  MessageIcon::kQuestion);
    EXPECT_EQ(ui_.prompts[0].buttons, MessageButtons::kYesNo);
    // After No the file must still hold the old command.
    EXPECT_NE(test::ReadText(EntryFile()).find("Exec=\"/old/place/vellmora\" %f\n"), std::string::npos);

    // Yes answers the question and OK the success box that follows. Prompt 0 was the question
    // answered No, so the repeated question is prompt 1 and the success box prompt 2.
    ui_.message_answers = {MessageAnswer::kYes, MessageAnswer::kOk};
    EXPECT_EQ(verb.Check(nullptr, true), ShellVerbState::kThisProgram);
    ExpectMessage(2, u"Vellmora", u"Shell extension registered successfully.", MessageIcon::kInformation);
    EXPECT_EQ(verb.Check(nullptr, false), ShellVerbState::kThisProgram);
}

TEST_F(ShellVerbTest, EntriesWithoutACommandAreNoVerb) {
    ShellVerb verb = Verb();
    // In turn: an empty file, an entry with no Exec, an Exec in another group, and an Exec
    // standing before its group header. An Exec counts only inside [Desktop Entry].
    for (std::string text : {
             "",
             "[Desktop Entry]\nName=Edit with Vellmora\n",
             "[Other Group]\nExec=\"/opt/vellmora/vellmora\" %f\n",
             "Exec=\"/opt/vellmora/vellmora\" %f\n[Desktop Entry]\n",
         }) {
        test::WriteText(EntryFile(), text);
        EXPECT_EQ(verb.Check(nullptr, true), ShellVerbState::kNone) << text;
    }
    // The file has to go first, because a folder cannot be created under a name that a file holds.
    fs::remove(EntryFile());
    fs::create_directories(EntryFile());  // a folder where the file belongs cannot be read
    EXPECT_EQ(verb.Check(nullptr, true), ShellVerbState::kNone);
    EXPECT_TRUE(ui_.prompts.empty());
}

TEST_F(ShellVerbTest, CommandOfAHandWrittenEntryIsUnescaped) {
    // Covers Windows line ends, spaces around the equals sign and \s, the entry format's escape
    // for a space. Once unescaped, the command equals the one Register would write.
    test::WriteText(EntryFile(), "[Desktop Entry]\r\nExec = \"/opt/vellmora/vellmora\"\\s%f\r\n");
    EXPECT_EQ(Verb().Check(nullptr, false), ShellVerbState::kThisProgram);
}

TEST_F(ShellVerbTest, ExecutablePathsWithReservedCharacters) {
    // Two layers of escaping apply. Inside quotes a backslash goes before ", `, $ and \, and then
    // the entry format doubles every backslash. So $ becomes \\$ in the file, and one backslash
    // becomes four, which the C++ literal spells as eight. A percent sign is doubled because a
    // single one starts a field code.
    struct Case {
        const char* executable;
        const char* exec_line;  // as written in the file
    } cases[] = {
        {"/opt/my tools/vellmora", "Exec=\"/opt/my tools/vellmora\" %f"},
        {"/opt/$HOME/a`b`/vellmora", "Exec=\"/opt/\\\\$HOME/a\\\\`b\\\\`/vellmora\" %f"},
        {"/opt/say \"hi\"/vellmora", "Exec=\"/opt/say \\\\\"hi\\\\\"/vellmora\" %f"},
        {"/opt/back\\slash/vellmora", "Exec=\"/opt/back\\\\\\\\slash/vellmora\" %f"},
        {"/opt/100%/vellmora", "Exec=\"/opt/100%%/vellmora\" %f"},
    };
    for (const auto& c : cases) {
        ShellVerb verb = Verb(c.executable);
        ASSERT_TRUE(verb.Register(nullptr, true)) << c.executable;
        EXPECT_NE(test::ReadText(EntryFile()).find(std::string(c.exec_line) + "\n"), std::string::npos)
            << test::ReadText(EntryFile());
        // Reading has to undo both layers, or the program would take its own verb for a foreign
        // one.
        EXPECT_EQ(verb.Check(nullptr, false), ShellVerbState::kThisProgram) << c.executable;
        // The reverse check: an escaped path must not pass for the plain one.
        EXPECT_EQ(Verb("/opt/vellmora/vellmora").Check(nullptr, false), ShellVerbState::kOtherProgram);
    }
}

TEST_F(ShellVerbTest, FailuresAreReportedEvenWhenQuiet) {
    ShellVerb verb = Verb();
    ui_.message_answers = {MessageAnswer::kOk, MessageAnswer::kOk};
    EXPECT_FALSE(verb.Unregister(nullptr, true));  // nothing to delete
    ExpectMessage(0, u"Error", u"Cannot unregister shell extension.", MessageIcon::kError);

    // A plain file under the folder's name makes it impossible to create the entry inside.
    test::WriteText(temp_.path() / "data" / "applications", "a file where the folder belongs");
    EXPECT_FALSE(verb.Register(nullptr, true));
    ExpectMessage(1, u"Error", u"Cannot register shell extension.", MessageIcon::kError);
    EXPECT_EQ(ui_.prompts.size(), 2u);
}

TEST_F(ShellVerbTest, AFailedUpdateIsNotReportedAsRegistered) {
    ASSERT_TRUE(Verb("/old/place/vellmora").Register(nullptr, true));
    // Everyone may read the entry, no one (but root) may replace it.
    constexpr auto kReadable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec;
    // The folders above need read and search rights for others, so that the process without root
    // rights can still reach the entry. Only the last folder loses its write permission, so the
    // failure comes from the update and not from reading.
    fs::permissions(temp_.path(), kReadable);
    fs::permissions(temp_.path() / "data", kReadable);
    fs::permissions(EntryFile().parent_path(), kReadable & ~fs::perms::owner_write);
    // Yes is followed by an error box, not the success box, and Check must still answer
    // kOtherProgram. Everything is folded into one bool, the only thing that comes back from the
    // child.
    bool kept_as_other = test::RunWithoutRootRights([&] {
        ScriptedInteraction ui;
        ui.message_answers = {MessageAnswer::kYes, MessageAnswer::kOk};
        ShellVerb verb(ui, EntryFile(), "/opt/vellmora/vellmora");
        // The body runs in a child process, whose test failures do not reach the test.
        return verb.Check(nullptr, true) == ShellVerbState::kOtherProgram && ui.prompts.size() == 2 &&
               ui.prompts[1].text == u"Cannot register shell extension." && ui.message_answers.empty();
    });
    EXPECT_TRUE(kept_as_other);
    EXPECT_NE(test::ReadText(EntryFile()).find("/old/place/"), std::string::npos);
}

TEST(ShellVerbOfThisProgram, LivesInTheDataFolderAndStartsThisExecutable) {
    test::TempDir temp;
    test::ScopedEnvironment environment;
    ScriptedInteraction ui;
    // On Linux this link names the running binary, here the test itself, so that is the path
    // expected in the command.
    auto executable = fs::read_symlink("/proc/self/exe");

    environment.Set("XDG_DATA_HOME", temp.path().string());
    ShellVerb verb = ShellVerb::ForThisProgram(ui);
    EXPECT_EQ(verb.entry_file(), temp.path() / "applications" / "vellmora-edit.desktop");
    EXPECT_EQ(verb.command_line(), "\"" + executable.string() + "\" %f");

    // A relative data folder is not used: the default below the home folder is.
    environment.Set("XDG_DATA_HOME", "relative/data");
    // Points the home folder at the temporary one, so the expected default path does not depend on
    // the user running the test.
    environment.Set("HOME", temp.path().string());
    EXPECT_EQ(ShellVerb::ForThisProgram(ui).entry_file(),
              temp.path() / ".local" / "share" / "applications" / "vellmora-edit.desktop");
}

}  // namespace
}  // namespace vel
