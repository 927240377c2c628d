/*
 * Drives the settings dialog with its real widgets and checks what reaches the settings, the
 * loaded interpreter, the settings file and the desktop entry. The fixture builds a context over a
 * temporary program folder and a scripted user interface, and the tests find controls by their
 * text or type, click them and compare the context before and after. Answers to message boxes and
 * font choices are queued before the click that asks for them, and the prompts recorded are
 * examined afterwards. A Python version takes effect as soon as it is chosen, while a font waits
 * for Save.
 */
#include "ui/main/settings_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>

#include <filesystem>

#include "app_test_support.h"
#include "base/text_convert.h"
#include "bridge_fixture.h"
#include "python/script_runner.h"
#include "scripted_context.h"
#include "scripted_interaction.h"
#include "ui_test_support.h"
#include "ui/common/qt_text.h"

namespace vel {
namespace {

namespace fs = std::filesystem;
using test::Button;
using test::Check;
using Prompt = test::ScriptedInteraction::Prompt;

// findChild searches the whole widget tree and gives the first match, so another combo box added
// to the dialog could be returned here instead of the Python list.
QComboBox& PythonList(QWidget& dialog) { return *dialog.findChild<QComboBox*>(); }
QLineEdit& FontName(QWidget& dialog) { return *dialog.findChild<QLineEdit*>(); }

QStringList Items(const QComboBox& list) {
    QStringList items;
    for (int i = 0; i < list.count(); ++i) items << list.itemText(i);
    return items;
}

// Chooses a row of the Python list as a person would.
void ChoosePython(QWidget& dialog, const QString& label) {
    QComboBox& list = PythonList(dialog);
    const int row = list.findText(label);
    // A failed assertion leaves only this helper and the calling test goes on, so its later checks
    // may fail as well.
    ASSERT_GE(row, 0) << label.toStdString();
    list.setCurrentIndex(row);
    // Qt emits activated only for a user's choice, not for setCurrentIndex, so the signal is sent
    // by hand after the row is set.
    emit list.activated(row);
}

// A program folder with the newest bridge of the build and a bridge of another version that
// cannot load (an empty file), so that the dialog offers both.
class SettingsDialogTest : public ::testing::Test {
protected:
    // Leaves each test with the newest version loaded and no prompts recorded. The settings must
    // be created before a version can be chosen, and a fatal failure here keeps the test body from
    // running.
    void SetUp() override {
        newest_ = test::NewestBuiltRow();
        ASSERT_NE(newest_, nullptr);
        for (const PythonVersionInfo& row : kPythonVersions) {
            if (row.version != newest_->version) broken_ = &row;
        }
        folder_.AddFile(test::BuiltBridgePath(*newest_), newest_->bridge_library);
        test::WriteText(folder_.path() / broken_->bridge_library, "");
        context_.settings.Create(verb_);
        ASSERT_FALSE(context_.settings.initialization_failed());
        ASSERT_TRUE(context_.settings.ChoosePythonVersion(newest_->version));
        // The tests count prompts from zero, so whatever the setup recorded is dropped.
        ui_.prompts.clear();
    }

    // Runs a script that counts its runs in the interpreter's own state: a reloaded interpreter
    // starts counting again.
    int CountedRun() {
        std::string script =
            "import sys\n"
            "def vm_decryptUTF8(inBuf):\n"
            "    sys.vellmora_runs = getattr(sys, 'vellmora_runs', 0) + 1\n"
            "    return [sys.vellmora_runs]\n";
        const auto& bridge = context_.settings.python().entry_points();
        // Real counts start at 1, so -1 for a missing bridge or an empty output cannot be mistaken
        // for one.
        if (!bridge) return -1;
        auto outcome = RunDecryptScript(*bridge, script, std::vector<std::uint8_t>{'x', 0});
        return outcome.output && !outcome.output->empty() ? (*outcome.output)[0] : -1;
    }


    // Members are built in the order declared: the verb uses the interaction and the folder, and
    // the context uses those and the launcher, so the context stays last and is destroyed first.
    test::ProgramFolder folder_;
    test::ScriptedInteraction ui_;
    test::RecordingLauncher launcher_;
    ShellVerb verb_{ui_, folder_.path() / "unused.desktop", "/nowhere/vellmora"};
    const PythonVersionInfo* newest_ = nullptr;
    const PythonVersionInfo* broken_ = nullptr;
    AppContext context_ = test::ScriptedContext(folder_.directory(), ui_, &launcher_);
};

TEST_F(SettingsDialogTest, OpensOnTheSettingsWithoutReloadingPython) {
    // Two runs giving 1 and then 2 show that the count survives between runs, which makes the 3
    // expected after the dialog meaningful; a reload in between would give 1.
    ASSERT_EQ(CountedRun(), 1);
    ASSERT_EQ(CountedRun(), 2);
    {
        CDlgSettings dialog(context_);
        dialog.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(dialog.windowTitle(), "Settings");
        EXPECT_EQ(Check(dialog, "Update check on startup").isChecked(),
                  context_.settings.flags.startup_update_check);
        EXPECT_EQ(Check(dialog, "Register shell extension").isChecked(),
                  context_.settings.flags.shell_extension);
        EXPECT_EQ(FontName(dialog).text(), ToQString(context_.settings.font().face));
        EXPECT_TRUE(FontName(dialog).isReadOnly());
        const QString newest = ToQString(newest_->display_name), broken = ToQString(broken_->display_name);
        // The list starts with None and then goes up by version, so the place of the broken row
        // depends on whether its version is below the newest.
        const QStringList expected = broken_->version < newest_->version ? QStringList{"None", broken, newest}
                                                                         : QStringList{"None", newest, broken};
        EXPECT_EQ(Items(PythonList(dialog)), expected);
        EXPECT_EQ(PythonList(dialog).currentText(), newest);
        Button(dialog, "Cancel").click();
    }
    EXPECT_EQ(CountedRun(), 3) << "the interpreter was reloaded";
    // The check can fail: choosing the version again does reload it.
    ASSERT_TRUE(context_.settings.ChoosePythonVersion(newest_->version));
    EXPECT_EQ(CountedRun(), 1);
    EXPECT_TRUE(ui_.MessageTexts().empty());
}

TEST_F(SettingsDialogTest, AVersionThatCannotLoadGivesTheNewestAndCancelKeepsTheChoice) {
    CDlgSettings dialog(context_);
    ui_.message_answers = {MessageAnswer::kOk};
    ChoosePython(dialog, ToQString(broken_->display_name));
    ASSERT_EQ(ui_.prompts.size(), 1u);
    EXPECT_EQ(ui_.prompts[0].caption, u"Error");
    EXPECT_EQ(ui_.prompts[0].text,
              u"Can't load requested Python version.\nThe newest possible version will be loaded instead.");
    EXPECT_EQ(ui_.prompts[0].icon, MessageIcon::kInformation);
    EXPECT_EQ(context_.settings.python_version(), newest_->version);
    EXPECT_EQ(PythonList(dialog).currentText(), ToQString(newest_->display_name));

    // None is stored as version 0 and raises no message, so the prompt count stays at the 1 left
    // by the failed load.
    ChoosePython(dialog, "None");
    EXPECT_EQ(context_.settings.python_version(), 0);
    EXPECT_EQ(ui_.prompts.size(), 1u);
    Button(dialog, "Cancel").click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(context_.settings.python_version(), 0) << "a chosen version is in effect at once";
}

TEST_F(SettingsDialogTest, FontChosenTakesEffectOnSaveOnly) {
    const FontSpec before = context_.settings.font();
    const FontSpec chosen{u"DejaVu Sans Mono", -17, 700, 0, false};
    // Cancel goes first because it leaves the settings at the old font. After a Save the next
    // dialog would open on the chosen font and the checks against the old one would fail.
    for (bool save : {false, true}) {
        CDlgSettings dialog(context_);
        ui_.prompts.clear();
        // Answers are used in order: the first click gets nullopt, a cancelled font choice, and
        // the second gets the new font.
        ui_.font_answers = {std::nullopt, chosen};
        Button(dialog, "...").click();  // cancelled
        EXPECT_EQ(FontName(dialog).text(), ToQString(before.face));
        Button(dialog, "...").click();
        ASSERT_EQ(ui_.prompts.size(), 2u);
        EXPECT_EQ(ui_.prompts[1].kind, Prompt::kFont);
        // The second font choice still starts from the old font, since the cancelled one changed
        // nothing.
        EXPECT_EQ(ui_.prompts[1].font, before);
        EXPECT_EQ(FontName(dialog).text(), "DejaVu Sans Mono");
        EXPECT_EQ(context_.settings.font(), before);
        Button(dialog, save ? "Save" : "Cancel").click();
        EXPECT_EQ(context_.settings.font(), save ? chosen : before) << save;
    }
    EXPECT_NE(test::ReadText(fs::path(context_.settings.ini_path())).find("FontHeight=-17"), std::string::npos);
}

// The check box against the verb found, with the desktop folders in the test's temporary place:
// this program's verb is written or removed quietly; another program's verb is never touched and
// nothing is asked about it.
TEST_F(SettingsDialogTest, ShellVerbFourCases) {
    ShellVerb ours = ShellVerb::ForThisProgram(ui_);
    ASSERT_FALSE(ours.entry_file().empty());
    // Both verbs share one entry file but name different programs, so registering this one makes
    // the file look like another program's to the first.
    ShellVerb other(ui_, ours.entry_file(), "/old/place/vellmora");
    const struct {
        bool other_registered;
        bool checked;
        ShellVerbState after;
    } cases[] = {
        {false, true, ShellVerbState::kThisProgram},
        {false, false, ShellVerbState::kNone},  // this program's verb from the case before goes
        {true, true, ShellVerbState::kOtherProgram},
        {true, false, ShellVerbState::kOtherProgram},
    };
    // The cases build on each other and their order matters: the first writes the entry that the
    // second removes, and the flag saved by one case is what the next dialog opens with.
    for (const auto& c : cases) {
        if (c.other_registered) {
            ASSERT_TRUE(other.Register(nullptr, true));
        }
        ui_.prompts.clear();
        CDlgSettings dialog(context_);
        QCheckBox& box = Check(dialog, "Register shell extension");
        // A click toggles the box, so it is made only when the box differs from the wanted state.
        if (box.isChecked() != c.checked) box.click();
        Button(dialog, "Save").click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        // The flag follows the box even where the entry does not: in the third case it is true
        // while the entry still belongs to the other program.
        EXPECT_EQ(context_.settings.flags.shell_extension, c.checked);
        EXPECT_EQ(ours.Check(nullptr, false), c.after) << c.other_registered << c.checked;
        EXPECT_TRUE(ui_.prompts.empty()) << Utf16ToUtf8(ui_.MessageTexts().empty() ? u"" : ui_.MessageTexts()[0]).value_or("");
    }
    // The last case leaves the other program's entry behind, and the desktop folders are shared by
    // the whole test run, so it is removed here. The error code overload reports a failure without
    // throwing.
    std::error_code error;
    fs::remove(ours.entry_file(), error);
}

TEST_F(SettingsDialogTest, AFailedSaveIsReported) {
    const fs::path ini(context_.settings.ini_path());
    // The file has to go first, because a directory cannot be created where a file of that name
    // exists.
    fs::remove(ini);
    fs::create_directory(ini);  // nothing can write a file there
    CDlgSettings dialog(context_);
    Check(dialog, "Update check on startup").click();
    // The answer is queued before Save is clicked, because the error message is raised during that
    // click.
    ui_.message_answers = {MessageAnswer::kOk};
    Button(dialog, "Save").click();
    ASSERT_EQ(ui_.prompts.size(), 1u);
    EXPECT_EQ(ui_.prompts[0].caption, u"Error");
    EXPECT_EQ(ui_.prompts[0].icon, MessageIcon::kError);
    EXPECT_EQ(ui_.prompts[0].text, u"Can't save the settings file:\n" + context_.settings.ini_path());
}

}  // namespace
}  // namespace vel
