/*
 * Plays a user's work with a workspace in the main window: opening a jar or folder, picking
 * classes in the tree, editing, undoing, saving and closing. The fixture builds a runnable jar and
 * a loose class file, and its helpers open, click and edit through the window while scripted
 * answers stand in for dialogs. Results are read from the title, the tree's texts, the recorded
 * prompts and the shared context. What reached the disk is judged by running the jar with java.
 * Answers have to be queued before the action that asks for them, and prompts cleared before an
 * action whose own prompts are counted.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QMenuBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>
#include <QWindow>

#include <filesystem>
#include <fstream>

#include "app/command_names.h"
#include "app/workspace_commands.h"
#include "base/text_convert.h"
#include "java_build.h"
#include "model/constant_pool.h"
#include "scripted_context.h"
#include "scripted_interaction.h"
#include "ui/common/menu_resources.h"
#include "ui/main/main_window.h"
#include "ui/main/workspace_tree_model.h"
#include "ui/main/workspace_view.h"
#include "ui_test_support.h"

namespace vel {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

std::u16string U16(const fs::path& path) { return Utf8ToUtf16(path.string()); }
QString Q(const std::u16string& text) { return QString::fromStdU16String(text); }

// The suffix follows the pointer size of the test's own build, so the same expectations hold for
// 32 and 64 bits.
const QString kProductTitle = sizeof(void*) == 8 ? "Vellmora - v1.6 (c472) (x64)" : "Vellmora - v1.6 (c472) (x86)";

// Replaces one Utf8 constant of the class with another text, as the constant editor does.
Document::Change ReplaceUtf8(std::string from, std::u16string to) {
    // The lambda owns both texts, as it runs after this function has returned. It reports false
    // when no constant matched, which lets the callers' check for kApplied catch a misspelled
    // `from`.
    return [from = std::move(from), to = std::move(to)](CClassFile& klass) {
        // Index 0 of a class file's constant pool holds no constant, so the scan starts at 1. The
        // whole text must be equal: "util" does not touch "p/Util". Only the first match is
        // replaced.
        for (std::size_t index = 1; index < klass.Pool().size(); ++index) {
            const CONSTANT_Utf8_info* utf8 = Utf8At(klass.Pool(), index);
            if (utf8 && utf8->String() == from) {
                klass.Pool()[index] = std::make_unique<CONSTANT_Utf8_info>(to, nullptr);
                return true;
            }
        }
        return false;
    };
}

class WorkspaceWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        VEL_REQUIRE_JDK();
        // Compiled once for all tests of this fixture; the jar and the loose class are made anew
        // in each test's own directory, so a test may overwrite them.
        static test::TempDir compiled;
        static test::JavaBuild build = test::CompileJava(
            compiled.path(),
            {{"p/Main.java",
              "package p; public class Main { public static void main(String[] a) {"
              " System.out.println(\"hello from main\"); System.out.println(Util.NAME); } }"},
             {"p/Util.java", "package p; public class Util { public static String NAME = \"util\"; }"}},
            {"--release", "8"});
        ASSERT_TRUE(build.ok) << build.error;
        jar_ = temp_.path() / "app.jar";
        // The main class goes into the manifest so that Run() can start the jar with -jar.
        test::CommandResult made = test::RunCommand({*test::JdkTool("jar"), "--create", "--file", jar_.string(),
                                                     "--main-class", "p.Main", "-C", build.classes_dir.string(), "."});
        ASSERT_EQ(made.exit_code, 0) << made.output;
        loose_class_ = temp_.path() / "Util.class";
        fs::copy_file(build.classes_dir / "p" / "Util.class", loose_class_);
        ShellVerb no_verb{ui_, temp_.path() / "no-verb.desktop", "/nowhere/vellmora"};
        context_.settings.Create(no_verb);
        ASSERT_FALSE(context_.settings.initialization_failed());
        // The window is created on the context, so the settings have to be in place first.
        window_ = std::make_unique<CDlgMain>(context_);
        window_->show();
    }

    // Opens the jar through File > Open, as the user does.
    void OpenJar() {
        // The answer is consumed by the file dialog that kOpen shows. Any changes still unsaved
        // would bring up a question first, so the callers save or discard beforehand.
        ui_.file_answers = {U16(jar_)};
        window_->RunCommand(command::kOpen);
        ASSERT_TRUE(context_.workspace);
    }

    QTreeView& Tree() { return *window_->workspaceView().tree(); }

    // Clicks the class `name` in the tree, its package expanded first, as the user does.
    void Pick(const std::string& name) {
        // A failed ASSERT in this helper leaves only the helper; the calling test runs on.
        std::optional<std::size_t> entry = context_.workspace->Find(name);
        ASSERT_TRUE(entry) << name;
        const QModelIndex index = window_->workspaceView().model()->IndexOfEntry(*entry);
        ASSERT_TRUE(index.isValid());
        // A row below a collapsed parent has an empty rectangle, and one scrolled out of view
        // cannot be hit by a click in the viewport, so both steps come before visualRect().
        Tree().expand(index.parent());
        Tree().scrollTo(index);
        const QRect place = Tree().visualRect(index);
        ASSERT_FALSE(place.isEmpty()) << name;
        QTest::mouseClick(Tree().viewport(), Qt::LeftButton, Qt::NoModifier, place.center());
        ASSERT_EQ(context_.workspace->Current(), entry) << name;
    }

    // An edit of the shown class as a page makes it: one command, then the window is told.
    void Edit(const std::string& from, const std::u16string& to) {
        // The name given here comes back in the Undo command's text as "Edit constant".
        ASSERT_EQ(context_.document.Apply(EditName(u"constant"), ReplaceUtf8(from, to)), EditResult::kApplied);
        window_->DocumentChanged();
    }

    QString NodeText(const std::string& name) {
        const QModelIndex index = window_->workspaceView().model()->IndexOfEntry(*context_.workspace->Find(name));
        return index.data().toString();
    }

    // Reads the title from the native window, which exists only once the window has been shown.
    QString ShownTitle() { return window_->windowHandle()->title(); }

    // Joins exit code and output, so one comparison checks both: "0: hello from main\nutil\n" is a
    // clean run. Java reads the jar from disk, so edits not yet saved do not show, and
    // -Xverify:all has the rewritten classes verified as well.
    std::string Run() {
        test::CommandResult run = test::RunCommand({*test::JdkTool("java"), "-Xverify:all", "-jar", jar_.string()});
        return std::to_string(run.exit_code) + ": " + run.output;
    }

    test::TempDir temp_;
    test::ScriptedInteraction ui_;
    // Uses temp_ and ui_, so it has to be declared after them and before window_, which must be
    // destroyed first.
    AppContext context_ = test::ScriptedContext(U16(temp_.path()) + u"/", ui_);
    std::unique_ptr<CDlgMain> window_;
    fs::path jar_, loose_class_;
};

TEST_F(WorkspaceWindowTest, OpenAJarPickAClassEditSaveAndReopen) {
    EXPECT_FALSE(window_->workspaceView().isVisible());
    OpenJar();
    EXPECT_TRUE(window_->workspaceView().isVisible());
    EXPECT_EQ(ShownTitle(), kProductTitle + " - " + Q(U16(jar_)));
    // Save is available as soon as a jar is open, before anything has changed.
    EXPECT_TRUE(FindCommand(*window_->menuBar(), command::kSave)->isEnabled());
    EXPECT_EQ(context_.settings.recent_files().front(), U16(jar_));

    Pick("p/Main.class");
    EXPECT_EQ(ShownTitle(), kProductTitle + " - " + Q(U16(jar_)) + QString::fromUtf8(" \u2014 p/Main.class"));
    Edit("hello from main", u"saved from the window");
    EXPECT_EQ(ShownTitle(),
              kProductTitle + " - " + Q(U16(jar_)) + QString::fromUtf8(" \u2014 p/Main.class") + " - *modified");
    // The star marks the changed class and, below, the package that contains it, while the
    // untouched sibling stays plain.
    EXPECT_EQ(NodeText("p/Main.class"), "Main.class *");
    EXPECT_EQ(NodeText("p/Util.class"), "Util.class");
    const QModelIndex package = window_->workspaceView().model()->IndexOfEntry(*context_.workspace->Find("p/Main.class")).parent();
    EXPECT_EQ(package.data().toString(), "p *");
    EXPECT_TRUE(package.data(Qt::FontRole).value<QFont>().bold());

    // Another class: its own, empty history; back to the first: its edit is there to undo.
    Pick("p/Util.class");
    EXPECT_FALSE(FindCommand(*window_->menuBar(), command::kUndo)->isEnabled());
    Pick("p/Main.class");
    EXPECT_EQ(FindCommand(*window_->menuBar(), command::kUndo)->text(), "&Undo Edit constant");

    // Drops the prompt left by opening the jar, so that the emptiness check speaks of Save alone.
    ui_.prompts.clear();
    window_->RunCommand(command::kSave);
    EXPECT_TRUE(ui_.prompts.empty()) << "Save asks nothing";
    EXPECT_EQ(NodeText("p/Main.class"), "Main.class");
    EXPECT_EQ(ShownTitle(), kProductTitle + " - " + Q(U16(jar_)) + QString::fromUtf8(" \u2014 p/Main.class"));
    // The first line comes from the edited constant, the second from Util, which must survive the
    // rewriting of the jar.
    EXPECT_EQ(Run(), "0: saved from the window\nutil\n");

    // Opened again: the class shows the edit.
    OpenJar();
    // A newly opened workspace shows no class until one is picked.
    EXPECT_FALSE(context_.workspace->Current());
    EXPECT_EQ(context_.document.Class(), nullptr);
    Pick("p/Main.class");
    // This edit can only be applied if the reloaded class contains the saved text. It also leaves
    // the class changed, which is why an answer is queued for the closing question.
    EXPECT_EQ(context_.document.Apply(EditName(u"constant"), ReplaceUtf8("saved from the window", u"again")),
              EditResult::kApplied);
    ui_.message_answers = {MessageAnswer::kNo};
    window_->close();
}

// Closing, or opening another file, with changes in two classes asks once about both; each
// answer does what it says.
TEST_F(WorkspaceWindowTest, CloseAndOpenAskOnceAboutAllChangedClasses) {
    // Kept so that each case starts from the unedited jar, whatever the case before it saved.
    const Bytes original = test::ReadBytes(jar_);
    const struct {
        const char* name;
        bool close;  // close the window, or open a loose class
        MessageAnswer answer;
        bool goes_on;
        bool saved;
    } cases[] = {
        {"close, cancel", true, MessageAnswer::kCancel, false, false},
        {"open, cancel", false, MessageAnswer::kCancel, false, false},
        {"open, discard", false, MessageAnswer::kNo, true, false},
        {"close, discard", true, MessageAnswer::kNo, true, false},
        {"close, save all", true, MessageAnswer::kYes, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::WriteBytes(jar_, original);
        // The first case uses the window from SetUp(); later ones build their own, since each
        // round ends by destroying it.
        if (!window_) {
            window_ = std::make_unique<CDlgMain>(context_);
            window_->show();
        }
        OpenJar();
        Pick("p/Main.class");
        Edit("hello from main", u"changed main");
        Pick("p/Util.class");
        Edit("util", u"changed util");
        // The file prompt from OpenJar() goes, so that prompts[0] below is the question about the
        // changes.
        ui_.prompts.clear();
        ui_.message_answers = {c.answer};
        if (c.close) {
            // close() returns false when the window refuses, which is what Cancel must bring
            // about.
            EXPECT_EQ(window_->close(), c.goes_on);
        } else {
            // The file dialog is reached only if the question was not cancelled, so a cancelled
            // case queues no file.
            if (c.goes_on) ui_.file_answers = {U16(loose_class_)};
            window_->RunCommand(command::kOpen);
        }
        ASSERT_EQ(ui_.MessageTexts().size(), 1u);
        EXPECT_EQ(ui_.prompts[0].buttons, MessageButtons::kYesNoCancel);
        // One prompt lists both classes, although only Util is shown at that moment.
        EXPECT_EQ(ui_.prompts[0].text, u"2 classes of " + U16(jar_) +
                                           u" have been modified:\np/Main.class\np/Util.class\n\nDo you want to save "
                                           u"changes ?");
        // Only the saving case may change the jar on disk; after Cancel or No it still prints the
        // original texts.
        EXPECT_EQ(Run(), c.saved ? "0: changed main\nchanged util\n" : "0: hello from main\nutil\n");
        if (!c.goes_on) {
            EXPECT_TRUE(context_.workspace->Modified());
            EXPECT_TRUE(window_->isVisible());
            // After Cancel the edits are still there, so this second close asks again and is told
            // to discard them.
            ui_.message_answers = {MessageAnswer::kNo};
            window_->close();
        } else if (!c.close) {
            EXPECT_FALSE(context_.workspace);
            EXPECT_FALSE(window_->workspaceView().isVisible());
            EXPECT_EQ(ShownTitle(), kProductTitle + " - " + Q(U16(loose_class_)));
        }
        // The window goes before the workspace and the document it displays. Emptying all three
        // gives the next case a start without an open jar or class.
        window_.reset();
        context_.workspace.reset();
        context_.document.Reset(nullptr);
    }
}

TEST_F(WorkspaceWindowTest, DropAndRecentFilesOpenFoldersAndAClassThatDoesNotLoadSaysWhy) {
    const fs::path folder = temp_.path() / "folder";
    fs::create_directories(folder / "p");
    fs::copy_file(loose_class_, folder / "p" / "Util.class");
    // Six bytes end before the eight-byte header of a class file is complete, so this entry is
    // listed in the tree but cannot be loaded.
    test::WriteBytes(folder / "p" / "Broken.class", {0xCA, 0xFE, 0xBA, 0xBE, 0x00, 0x00});
    window_->OpenAfterSaveQuestion(folder);
    ASSERT_TRUE(context_.workspace);
    EXPECT_EQ(ShownTitle(), kProductTitle + " - " + Q(U16(folder)));
    Pick("p/Util.class");
    // Kept as a pointer, so the comparison below proves that the very same class object stays, not
    // a reloaded equal one.
    const CClassFile* shown = context_.document.Class();

    const std::optional<std::size_t> broken = context_.workspace->Find("p/Broken.class");
    ASSERT_TRUE(broken);
    ui_.message_answers = {MessageAnswer::kOk};
    const QModelIndex index = window_->workspaceView().model()->IndexOfEntry(*broken);
    // Clicked by hand because Pick() insists that the clicked class becomes current, and here it
    // must not. The package is already expanded by the Pick() above.
    QTest::mouseClick(Tree().viewport(), Qt::LeftButton, Qt::NoModifier, Tree().visualRect(index).center());
    ASSERT_EQ(ui_.MessageTexts().size(), 1u);
    EXPECT_TRUE(ui_.MessageTexts()[0].starts_with(u"Can't open p/Broken.class:\n")) << Q(ui_.MessageTexts()[0]).toStdString();
    EXPECT_EQ(context_.document.Class(), shown) << "the class shown stays";
    EXPECT_EQ(context_.workspace->Current(), context_.workspace->Find("p/Util.class"));
    // The click moved the tree's selection to the broken entry; it has to return to the class
    // still shown.
    EXPECT_EQ(Tree().currentIndex(), window_->workspaceView().model()->IndexOfEntry(*context_.workspace->Current()));

    // The folder is a recent file and opens from there again.
    EXPECT_EQ(context_.settings.recent_files().front(), U16(folder));
    window_->RunCommand(command::kFirstRecentFile);
    ASSERT_TRUE(context_.workspace);
    EXPECT_EQ(context_.workspace->Path(), folder);
}

// File > Open Folder asks for a folder, not a file; cancelled, the open workspace stays.
TEST_F(WorkspaceWindowTest, OpenFolderChoosesAFolderAndCancelKeepsWhatIsOpen) {
    const fs::path folder = temp_.path() / "folder";
    fs::create_directories(folder / "p");
    fs::copy_file(loose_class_, folder / "p" / "Util.class");
    // Two dialogs, two answers: the first chooses the folder, the second, an empty optional, is a
    // cancel.
    ui_.file_answers = {U16(folder), std::nullopt};
    window_->RunCommand(command::kOpenFolder);
    // A single prompt means that nothing was asked about saving, since no class was open or
    // changed.
    ASSERT_EQ(ui_.prompts.size(), 1u);
    EXPECT_EQ(ui_.prompts[0].kind, test::ScriptedInteraction::Prompt::kOpenFile);
    EXPECT_TRUE(ui_.prompts[0].file_options.folder);
    EXPECT_EQ(ui_.prompts[0].caption, u"Open Folder");
    ASSERT_TRUE(context_.workspace);
    EXPECT_EQ(context_.workspace->Path(), folder);
    Pick("p/Util.class");

    window_->RunCommand(command::kOpenFolder);
    ASSERT_TRUE(context_.workspace);
    EXPECT_EQ(context_.workspace->Path(), folder);
    // Opening the folder again would leave no class picked, so Util still being current shows that
    // the workspace was kept and not reloaded.
    EXPECT_EQ(context_.workspace->Current(), context_.workspace->Find("p/Util.class"));
}

}  // namespace
}  // namespace vel
