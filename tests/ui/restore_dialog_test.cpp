/*
 * Tests the dialog that restores line numbers and local variables in the loaded class, from its
 * paths and questions to its log, undo, saving and use in a debugger. The fixture copies a
 * javac-built class into a temporary folder, loads it into the context's document and scripts the
 * answers to prompts. Answers must be queued before the click that asks for them. A run goes on
 * after the click on Restore returns, so tests wait for runFinished, which needs the event loop,
 * and then look at the log, the document and the files.
 */
#include "ui/main/restore_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <filesystem>

#include "app/workspace.h"
#include "app_test_support.h"
#include "base/text_convert.h"
#include "debugger_session.h"
#include "restore/restore_run.h"
#include "java_build.h"
#include "scripted_context.h"
#include "scripted_interaction.h"
#include "ui/common/menu_resources.h"
#include "ui/common/qt_user_interaction.h"
#include "ui/main/main_window.h"
#include "ui_test_support.h"

namespace vel {
namespace {

namespace fs = std::filesystem;
using test::Button;
using test::Check;
using Prompt = test::ScriptedInteraction::Prompt;

// Generic locals give the class a LocalVariableTypeTable beside the other debug tables.
const char kMainSource[] = R"(package app;
import java.util.ArrayList;
import java.util.List;
public class Main {
    static int compute(int n) {
        List<Integer> values = new ArrayList<>();
        for (int i = 0; i < n; i++) values.add(i * i);
        int sum = 0;
        for (int v : values) sum += v;
        return sum;
    }
    public static void main(String[] args) { System.out.println("sum " + compute(10)); }
}
)";

// Writes a class of `count` one-line static methods, m0 onwards, for a run of great length. The
// compiler adds a constructor, so the class file has count + 1 methods: 10000 gives the 10001 seen
// in the progress lines.
std::string ManyMethodsSource(int count) {
    std::string source = "public class Many {\n";
    for (int i = 0; i < count; ++i) {
        source += "    static int m" + std::to_string(i) + "(int a) { return a + " + std::to_string(i) + "; }\n";
    }
    return source + "}\n";
}

// The input and output path boxes, in that order.
std::pair<QLineEdit*, QLineEdit*> PathBoxes(QWidget& dialog) {
    // findChildren follows the order of the object tree, so the input box must come before the
    // output box there. value() gives null for a missing box instead of reading past the end.
    auto boxes = dialog.findChildren<QLineEdit*>();
    EXPECT_EQ(boxes.size(), 2);
    return {boxes.value(0), boxes.value(1)};
}

void PressEscape(QWidget& dialog) {
    // sendEvent delivers the key at once and directly to the dialog, so its effect can be checked
    // on the next line, whatever has the focus.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &escape);
}

std::vector<QString> Lines(const CDlgRestoreDebugInfo& dialog) { return dialog.log().lines(); }

// Presses Restore and waits for the run's end (the dialog's own signal, not a polling loop).
void RunToEnd(CDlgRestoreDebugInfo& dialog) {
    // The spy is connected before the click, so the end of even a very short run is not missed.
    QSignalSpy finished(&dialog, &CDlgRestoreDebugInfo::runFinished);
    Button(dialog, "Restore").click();
    // The run must be active as soon as the click returns. If the overwrite question was answered
    // with No, this fails at once instead of after the timeout below.
    ASSERT_TRUE(dialog.Running());
    // wait() runs the event loop, through which the run's lines and its end reach this thread; it
    // gives up after 60 seconds.
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_FALSE(dialog.Running());
}

// Gives each test its own folder with app/Main.class in it, loaded into a context whose prompts
// are scripted. Tests may change the class or its folder freely, since the shared build is only
// copied from.
class RestoreDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        VEL_REQUIRE_JDK();
        // Static, so the first test compiles the class and later tests in the same process reuse
        // the build. -g writes the debug tables that the overwrite question lists.
        static test::JavaBuild build = test::CompileJavaShared({{"app/Main.java", kMainSource}}, {"--release", "8", "-g"});
        ASSERT_TRUE(build.ok) << build.error;
        classes_ = temp_.path() / "classes";
        // The folder follows the package, so classes_ can serve as a class path and as the content
        // of a jar.
        fs::create_directories(classes_ / "app");
        class_path_ = classes_ / "app" / "Main.class";
        fs::copy_file(build.classes_dir / "app" / "Main.class", class_path_);
        Load(class_path_);
    }

    // Puts a newly parsed class into the document, which also drops changes made in memory. The
    // class takes the logger that the context has at this moment, so a test that replaces the
    // logger must load again.
    void Load(const fs::path& path) {
        context_.document.Reset(std::make_unique<CClassFile>(context_.logger.get()));
        ASSERT_TRUE(context_.document.Class()->Load(path.u16string()));
    }


    // The order matters: members are built as declared, and context_ takes the folder's path, ui_
    // and launcher_, so it has to come last.
    test::TempDir temp_;
    fs::path classes_, class_path_;
    test::ScriptedInteraction ui_;
    test::RecordingLauncher launcher_;
    AppContext context_ = test::ScriptedContext(temp_.path().u16string() + u"/", ui_, &launcher_);
};

TEST_F(RestoreDialogTest, OpensWithBothHalvesAndThePathsOfTheClass) {
    CDlgRestoreDebugInfo dialog(context_);
    EXPECT_EQ(dialog.windowTitle(), "Restore Debug Info");
    EXPECT_TRUE(Check(dialog, "Restore Line Numbers").isChecked());
    EXPECT_TRUE(Check(dialog, "Restore Local Variables").isChecked());
    auto [input, output] = PathBoxes(dialog);
    EXPECT_TRUE(input->isReadOnly());
    EXPECT_EQ(input->text(), QString::fromStdString(class_path_.string()));
    // The default listing lies beside the class file, with its extension changed to .vel.
    EXPECT_EQ(output->text(), QString::fromStdString((classes_ / "app" / "Main.vel").string()));
    EXPECT_TRUE(Button(dialog, "Restore").isEnabled());
    EXPECT_TRUE(Button(dialog, "...").isEnabled());
    EXPECT_TRUE(Lines(dialog).empty());
}

TEST_F(RestoreDialogTest, WithoutAClassThereIsNothingToRun) {
    // With no class in the document the dialog must still open, with empty paths and both the run
    // and the chooser disabled.
    context_.document.Reset(nullptr);
    CDlgRestoreDebugInfo dialog(context_);
    auto [input, output] = PathBoxes(dialog);
    EXPECT_TRUE(input->text().isEmpty());
    EXPECT_TRUE(output->text().isEmpty());
    EXPECT_FALSE(Button(dialog, "Restore").isEnabled());
    EXPECT_FALSE(Button(dialog, "...").isEnabled());
}

TEST_F(RestoreDialogTest, ChooserReplacesTheOutputPathAndCancelKeepsIt) {
    CDlgRestoreDebugInfo dialog(context_);
    auto [input, output] = PathBoxes(dialog);
    const QString before = output->text();
    // One answer for each click on the chooser button: the first cancels, the second picks a path.
    // The folder need not exist, since no run starts here.
    ui_.file_answers = {std::nullopt, u"/elsewhere/Listing.vel"};
    Button(dialog, "...").click();
    EXPECT_EQ(output->text(), before);
    ASSERT_EQ(ui_.prompts.size(), 1u);
    // This refers into ui_.prompts, which the second click adds to, so the options are checked
    // before that click.
    const FileDialogOptions& options = ui_.prompts[0].file_options;
    EXPECT_EQ(ui_.prompts[0].kind, Prompt::kSaveFile);
    EXPECT_TRUE(options.confirm_overwrite);
    EXPECT_TRUE(options.default_extension.empty());
    ASSERT_EQ(options.filters.size(), 2u);
    EXPECT_EQ(options.filters[0].name, u"Vellmora disassembly files");
    EXPECT_EQ(options.filters[0].pattern, u"*.vel");
    EXPECT_EQ(options.filters[1].pattern, u"*.*");
    Button(dialog, "...").click();
    EXPECT_EQ(output->text(), "/elsewhere/Listing.vel");
}

TEST_F(RestoreDialogTest, QuestionNamesTheTablesAndNoStartsNothing) {
    CDlgRestoreDebugInfo dialog(context_);
    ui_.message_answers = {MessageAnswer::kNo};
    Button(dialog, "Restore").click();
    EXPECT_FALSE(dialog.Running());
    ASSERT_EQ(ui_.prompts.size(), 1u);
    EXPECT_EQ(ui_.prompts[0].caption, u"Overwrite existing attributes?");
    EXPECT_EQ(ui_.prompts[0].icon, MessageIcon::kQuestion);
    EXPECT_EQ(ui_.prompts[0].buttons, MessageButtons::kYesNo);
    // The expected text names four tables. The last one is there because compute has a local of a
    // generic type, List<Integer>.
    EXPECT_EQ(ui_.prompts[0].text,
              u"Vellmora detected that current .class file contains one of the following attributes:\n"
              u"\t- SourceFile\n\t- LineNumberTable\n\t- LocalVariableTable\n\t- LocalVariableTypeTable\n"
              u"\nIf You click Yes, those attributes will be overwritten.");
    // After No neither the class in memory nor the folder may show a trace of a run.
    EXPECT_FALSE(context_.document.Class()->Modified());
    EXPECT_FALSE(fs::exists(classes_ / "app" / "Main.vel"));

    // Both halves off: nothing to replace, nothing asked, nothing logged.
    ui_.prompts.clear();
    // Both boxes start checked, so one click each turns them off.
    Check(dialog, "Restore Line Numbers").click();
    Check(dialog, "Restore Local Variables").click();
    // No answer is queued for this run because no question may come. It still starts and signals
    // its end, although it has nothing to restore.
    RunToEnd(dialog);
    EXPECT_TRUE(ui_.prompts.empty());
    EXPECT_TRUE(Lines(dialog).empty());
    EXPECT_FALSE(context_.document.Class()->Modified());
}

TEST_F(RestoreDialogTest, RunShowsTheLinesWithoutLineEndsAndChangesTheClassInMemory) {
    CDlgRestoreDebugInfo dialog(context_);
    // Kept to show that the run leaves the class file alone; the restored tables reach the disk
    // only through a save.
    const auto disk_before = test::ReadBytes(class_path_);
    ui_.message_answers = {MessageAnswer::kYes};
    // Main has three methods, the compiler's constructor, compute and main, so the last progress
    // line of each half reads (3/3): main.
    RunToEnd(dialog);
    // Each progress line replaces the one before it; each half ends its progress with an empty line.
    EXPECT_EQ(Lines(dialog), (std::vector<QString>{
                                 "Restoring Line Numbers...",
                                 "  Analysing (3/3): main...",
                                 "",
                                 "Line Numbers restored successfully.",
                                 "",
                                 "Restoring Local Variables...",
                                 "  Analysing (3/3): main...",
                                 "",
                                 "Local Variables restored successfully.",
                             }));
    // The run writes the listing to disk itself, while the new tables stay in the class in memory,
    // which is why it counts as modified.
    EXPECT_TRUE(fs::exists(classes_ / "app" / "Main.vel"));
    EXPECT_TRUE(context_.document.Class()->Modified());
    EXPECT_EQ(test::ReadBytes(class_path_), disk_before);
}

// The overwrite question, a real message box here: once it is answered, whichever the answer, the
// restore window is the active window again and its Restore button has the keyboard focus, so the
// user can go on with the keyboard.
TEST_F(RestoreDialogTest, TheWindowHasTheFocusBackAfterTheQuestion) {
    // The scripted interaction opens no window and so could not take the focus away; this test
    // needs the real message box.
    QtUserInteraction real;
    context_.interaction = &real;
    CDlgRestoreDebugInfo dialog(context_);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    QPushButton& restore = Button(dialog, "Restore");
    // No comes first, as it starts no run and leaves the dialog ready for the round with Yes.
    for (QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
        SCOPED_TRACE(answer == QMessageBox::Yes ? "Yes" : "No");
        // click() called from code does not move the focus as a mouse click can, so the button is
        // given it by hand.
        restore.setFocus();
        ASSERT_EQ(QApplication::focusWidget(), &restore);
        bool asked = false;
        // The callback serves one dialog, so each round registers its own before the click that
        // opens the question.
        test::OnNextModalDialog([&](QWidget& box) {
            asked = true;
            dynamic_cast<QMessageBox&>(box).button(answer)->click();
        });
        QSignalSpy finished(&dialog, &CDlgRestoreDebugInfo::runFinished);
        restore.click();
        EXPECT_TRUE(asked);
        // Only Yes starts a run; after No there would be no signal, and the wait would last its
        // full 60 seconds.
        if (answer == QMessageBox::Yes) EXPECT_TRUE(finished.wait(60000));
        // Activation is reported by the window system through events, so it is waited for before
        // the active window and the focus are checked.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
        EXPECT_EQ(QApplication::activeWindow(), &dialog);
        EXPECT_EQ(QApplication::focusWidget(), &restore);
    }
    // The context outlives the local interaction, so its pointer is set back before that object
    // goes away.
    context_.interaction = &ui_;
}

TEST_F(RestoreDialogTest, EmptyOutputPathOrTheClassFileFailsTheLineNumbersOnly) {
    // The line number half needs the listing file, so a path it cannot use fails that half alone
    // and the local variables are still restored. An empty path gives the bare failure line; the
    // class file's own path gives a further line that names it, so the second case expects six
    // lines instead of five.
    const struct {
        QString output;
        std::vector<QString> first_lines;
    } cases[] = {
        {"", {"Restoring Line Numbers...", "", "Failed to restore Line Numbers.", "", "Restoring Local Variables..."}},
        {QString::fromStdString(class_path_.string()),
         {"Restoring Line Numbers...", "",
          "The disassembled output file " + QString::fromStdString(class_path_.string()) + " is the input class file.",
          "Failed to restore Line Numbers.", "", "Restoring Local Variables..."}},
    };
    const auto disk_before = test::ReadBytes(class_path_);
    for (const auto& c : cases) {
        // The round before restored the local variables in memory, so each case starts from the
        // class as it is on disk.
        Load(class_path_);
        CDlgRestoreDebugInfo dialog(context_);
        PathBoxes(dialog).second->setText(c.output);
        ui_.message_answers = {MessageAnswer::kYes};
        RunToEnd(dialog);
        auto lines = Lines(dialog);
        ASSERT_GE(lines.size(), c.first_lines.size());
        // Only the start of the log is compared, up to the second half's heading, since its
        // progress lines are not the subject here; the last line is checked on its own below.
        EXPECT_EQ(std::vector<QString>(lines.begin(), lines.begin() + c.first_lines.size()), c.first_lines);
        EXPECT_EQ(lines.back(), "Local Variables restored successfully.");
        // In the second case the output path is the class file itself, so this shows that the
        // listing was not written over it.
        EXPECT_EQ(test::ReadBytes(class_path_), disk_before);
    }
}

TEST_F(RestoreDialogTest, RunningRunRefusesRestoreEscapeAndClose) {
    CDlgRestoreDebugInfo dialog(context_);
    dialog.show();
    QSignalSpy finished(&dialog, &CDlgRestoreDebugInfo::runFinished);
    ui_.message_answers = {MessageAnswer::kYes};
    Button(dialog, "Restore").click();
    ASSERT_TRUE(dialog.Running());
    // Drops the overwrite question from the record, so that the refusals below can be counted
    // alone.
    ui_.prompts.clear();
    // One answer for each of the four attempts that follow: Restore, Escape, the Close button and
    // closing the window.
    ui_.message_answers.assign(4, MessageAnswer::kOk);
    // The run ends only when this thread has collected it, so it is still active here.
    Button(dialog, "Restore").click();
    PressEscape(dialog);
    Button(dialog, "Close").click();
    dialog.close();
    // None of the attempts may hide the window, and each must have brought up the same warning.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(ui_.MessageTexts(), std::vector<std::u16string>(4, u"Restore Debug Info operation is still active, please wait."));
    for (const Prompt& prompt : ui_.prompts) {
        EXPECT_EQ(prompt.caption, u"Info");
        EXPECT_EQ(prompt.icon, MessageIcon::kWarning);
    }
    // Only now does the event loop run, which lets this thread collect the run and end it.
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_EQ(finished.size(), 1);  // the refused Restore started no second run
    // The key that was refused during the run now closes the dialog, with the result of a cancel.
    PressEscape(dialog);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(RestoreDialogTest, NoObjectLoggerReportsTheLoggingProblem) {
    // The logger goes first and the class is loaded after it, so that the new class is made with a
    // null logger.
    context_.logger.reset();
    Load(class_path_);
    CDlgRestoreDebugInfo dialog(context_);
    // Two answers: Yes to the overwrite question, then OK to the error message that takes the
    // place of the run.
    ui_.message_answers = {MessageAnswer::kYes, MessageAnswer::kOk};
    Button(dialog, "Restore").click();
    EXPECT_FALSE(dialog.Running());
    ASSERT_EQ(ui_.MessageTexts().size(), 2u);
    EXPECT_EQ(ui_.MessageTexts()[1], u"Logging interface problem.");
    EXPECT_EQ(ui_.prompts[1].caption, u"Error");
}

TEST_F(RestoreDialogTest, TenThousandMethodsShowTheirLinesInOrder) {
    // -g:none leaves out the debug tables, so no overwrite question comes and no answer is queued.
    // The build is static because compiling ten thousand methods is slow.
    static test::JavaBuild many = test::CompileJavaShared({{"Many.java", ManyMethodsSource(10000)}}, {"-g:none"});
    ASSERT_TRUE(many.ok) << many.error;
    const fs::path copy = temp_.path() / "Many.class";
    fs::copy_file(many.classes_dir / "Many.class", copy);
    Load(copy);
    CDlgRestoreDebugInfo dialog(context_);
    // Every progress line is delivered and each one replaces the one before it.
    std::vector<QString> progress;
    // dataChanged reports a row whose text is replaced, not a row that is added, so this collects
    // the progress lines and leaves out headings and results.
    QObject::connect(&dialog.log(), &QAbstractItemModel::dataChanged, [&](const QModelIndex& index) {
        progress.push_back(index.data().toString());
    });
    RunToEnd(dialog);
    // The listing passes line 65,535: the methods after it lose their line numbers, and the run
    // says that it is partial.
    auto lines = Lines(dialog);
    ASSERT_EQ(lines.size(), 10u);
    // The count of methods at the start of this line is not pinned; the line is checked by its
    // ending and then emptied, so that the whole log can be compared below.
    EXPECT_TRUE(lines[3].contains(" methods lost line numbers")) << lines[3].toStdString();
    lines[3].clear();
    EXPECT_EQ(lines, (std::vector<QString>{
                         "Restoring Line Numbers...",
                         "  Analysing (10001/10001): m9999...",
                         "",
                         "",
                         "Line Numbers partly restored: see the messages above.",
                         "",
                         "Restoring Local Variables...",
                         "  Analysing (10001/10001): m9999...",
                         "",
                         "Local Variables restored successfully.",
                     }));
    // The first progress line of each half replaces the empty line logged before it.
    ASSERT_EQ(progress.size(), 2u * 10001);
    // Entry i belongs to method i + 1 of the class: 0 is the constructor, 1 is m0 and 10000 is
    // m9999. The second half's lines start at entry 10001.
    EXPECT_EQ(progress[0], "  Analysing (1/10001): <init>...");
    EXPECT_EQ(progress[1], "  Analysing (2/10001): m0...");
    EXPECT_EQ(progress[10000], "  Analysing (10001/10001): m9999...");
}

// The run works on a copy: the class the pages show keeps its bytes while the run works, then the
// result replaces it as one command, whose undo gives the bytes from before the run and whose redo
// what the same run on the class file gives. Undone and redone, the class keeps the count of bytes
// that followed it in its file, and it still passes the verifier and runs.
TEST_F(RestoreDialogTest, RunOnACopyIsOneCommandThatUndoAndRedoTakeBackByteForByte) {
    // A plain class file and one with three extra bytes after the end of the class.
    for (const std::size_t trailing : {std::size_t{0}, std::size_t{3}}) {
        SCOPED_TRACE(trailing);
        // Each round has its own folder, input0 or input3, so the listing of one does not meet
        // that of the other.
        const fs::path input = temp_.path() / ("input" + std::to_string(trailing)) / "Main.class";
        fs::create_directories(input.parent_path());
        auto file = test::ReadBytes(class_path_);
        file.insert(file.end(), trailing, 0xCA);
        test::WriteBytes(input, file);
        Load(input);
        // Makes sure that the loader counted the extra bytes, as the later checks of the count
        // would otherwise prove nothing.
        ASSERT_EQ(context_.document.Class()->TrailingByteCount(), trailing);
        // Held through the run, undo and redo: the same object must take on each state, so that
        // pointers to the class stay good.
        CClassFile* shown = context_.document.Class();
        const auto before = shown->Serialize();
        ASSERT_TRUE(before);

        CDlgRestoreDebugInfo dialog(context_);
        // Every line the run logs reaches this thread while the run works.
        int lines_while_running = 0;
        bool untouched = true;
        QObject::connect(&dialog.log(), &LogListModel::lineAdded, [&] {
            // Lines that arrive once the run is over are skipped, because by then the result may
            // already be in the shown class.
            if (!dialog.Running()) return;
            ++lines_while_running;
            // Once false this stays false, so a change seen at any single line is still known
            // after the run.
            untouched = untouched && shown->Serialize() == before && context_.document.CommandNames().empty();
        });
        ui_.message_answers = {MessageAnswer::kYes};
        RunToEnd(dialog);
        // Without at least one line during the run the handler would have checked nothing, and
        // untouched would be true for no reason.
        EXPECT_GT(lines_while_running, 0);
        EXPECT_TRUE(untouched) << "the shown class changed while the run worked";
        ASSERT_EQ(Lines(dialog).back(), "Local Variables restored successfully.");
        EXPECT_EQ(context_.document.Class(), shown);
        // Both halves together make a single command, so one undo takes back the whole run.
        EXPECT_EQ(context_.document.CommandNames(), std::vector<std::u16string>{u"Restore debug info"});
        EXPECT_EQ(context_.document.UndoName(), u"Restore debug info");
        EXPECT_EQ(shown->FileName(), input);
        EXPECT_EQ(shown->TrailingByteCount(), trailing);
        const auto after = shown->Serialize();

        // The same run on the class file, into the same listing.
        CClassFile fresh(context_.logger.get());
        ASSERT_TRUE(fresh.Load(input));
        CLogDummy messages;
        // The direct call, without dialog or copy, gives the bytes to compare with. Its listing
        // path has to be the dialog's default, Main.vel beside the input, and both halves are on
        // as in the dialog.
        RunRestore(fresh, {input.parent_path() / "Main.vel", true, true}, context_.logger.get(), &messages);
        EXPECT_EQ(after, fresh.Serialize());
        // Shows that the run did change the class; otherwise the undo and redo checks would hold
        // trivially.
        EXPECT_NE(after, before);

        ASSERT_TRUE(context_.document.Undo());
        EXPECT_EQ(shown->Serialize(), before);
        // Undo leads back to the state that was loaded, so the class no longer counts as modified;
        // the redo below sets the mark again.
        EXPECT_FALSE(shown->Modified());
        ASSERT_TRUE(context_.document.Redo());
        EXPECT_EQ(shown->Serialize(), after);
        EXPECT_EQ(shown->TrailingByteCount(), trailing);
        EXPECT_TRUE(shown->Modified());

        // The input folder has no app folder in it, so the class is written to a new one laid out
        // by package, where java can find app.Main.
        const fs::path run = temp_.path() / ("run" + std::to_string(trailing));
        fs::create_directories(run / "app");
        test::WriteBytes(run / "app" / "Main.class", *shown->Serialize());
        auto java = test::RunCommand({*test::JdkTool("java"), "-Xverify:all", "-cp", run.string(), "app.Main"});
        EXPECT_EQ(java.exit_code, 0) << java.output;
        // compute(10) adds the squares of 0 to 9, which makes 285; the program must print the same
        // with the restored tables.
        EXPECT_EQ(java.output, "sum 285\n");
    }
}

// A run in which no chosen half succeeds changes nothing and leaves no command.
TEST_F(RestoreDialogTest, FailedRunLeavesNoCommandToUndo) {
    const auto before = context_.document.Class()->Serialize();
    CDlgRestoreDebugInfo dialog(context_);
    // Turns off the half that would succeed, so the line numbers are the only half chosen.
    Check(dialog, "Restore Local Variables").click();
    // The input class file as output path makes that half fail.
    PathBoxes(dialog).second->setText(QString::fromStdString(class_path_.string()));
    ui_.message_answers = {MessageAnswer::kYes};
    RunToEnd(dialog);
    const auto lines = Lines(dialog);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Failed to restore Line Numbers."), lines.end());
    EXPECT_TRUE(context_.document.CommandNames().empty());
    EXPECT_FALSE(context_.document.CanUndo());
    EXPECT_EQ(context_.document.Class()->Serialize(), before);
    EXPECT_FALSE(context_.document.Class()->Modified());
}

// The whole path of a user: restore from the main window, save, and step through the class in the
// debugger, which shows the listing as its source.
// A class inside a jar has no file of its own: its listing goes to the listing folder beside the
// jar, at its package path, where the debugger finds it once the jar is saved.
TEST_F(RestoreDialogTest, AClassOfAJarPutsItsListingInTheFolderBesideTheJar) {
    auto jdb = test::JdkTool("jdb");
    ASSERT_TRUE(jdb) << "jdb is part of the JDK the tests need";
    const fs::path jar = temp_.path() / "app.jar";
    // -C enters classes_ before adding its content, so the entry is called app/Main.class, the
    // name looked up below.
    auto made = test::RunCommand({*test::JdkTool("jar"), "--create", "--file", jar.string(), "-C", classes_.string(), "."});
    ASSERT_EQ(made.exit_code, 0) << made.output;
    std::u16string reason;
    context_.workspace = Workspace::Open(jar, context_.document, context_.logger.get(), &reason);
    ASSERT_TRUE(context_.workspace) << *Utf16ToUtf8(reason);
    // Choosing the entry puts the jar's class into the document in place of the one that the
    // fixture loaded from a file.
    ASSERT_TRUE(context_.workspace->Choose(*context_.workspace->Find("app/Main.class"), &reason));

    CDlgRestoreDebugInfo dialog(context_);
    // app.jar gives the folder app.vel beside it, and the entry app/Main.class gives app/Main.vel
    // inside that folder.
    const fs::path listing = temp_.path() / "app.vel" / "app" / "Main.vel";
    EXPECT_EQ(PathBoxes(dialog).second->text(), QString::fromStdString(listing.string()));
    ui_.message_answers = {MessageAnswer::kYes};
    RunToEnd(dialog);
    EXPECT_EQ(Lines(dialog).back(), "Local Variables restored successfully.");
    EXPECT_TRUE(fs::is_regular_file(listing));
    // The restored class is in memory until this save; java and the debugger below read it from
    // the jar.
    ASSERT_EQ(context_.workspace->Save(ui_, nullptr, jar), Workspace::SaveResult::kSaved);

    auto run = test::RunCommand({*test::JdkTool("java"), "-Xverify:all", "-cp", jar.string(), "app.Main"});
    EXPECT_EQ(run.exit_code, 0) << run.output;
    test::ExpectDebuggerStepsThroughListing(*jdb, temp_.path() / "app.vel", jar);
}

TEST_F(RestoreDialogTest, FromTheWindowSavedAndSteppedThroughInTheDebugger) {
    auto jdb = test::JdkTool("jdb");
    ASSERT_TRUE(jdb) << "jdb is part of the JDK the tests need";
    CDlgMain window(context_);
    window.show();
    bool pages_shown_during_run = false;
    QString undo_at_run_end;
    ui_.message_answers = {MessageAnswer::kYes};
    // The scripted interaction hands the dialog to this driver while RunCommand is still in
    // progress, so the driver must be queued before the command and has to work and close the
    // dialog itself.
    ui_.dialog_drivers.push_back([&](ModalDialog handle) {
        auto& dialog = dynamic_cast<CDlgRestoreDebugInfo&>(DialogOf(handle));
        QSignalSpy finished(&dialog, &CDlgRestoreDebugInfo::runFinished);
        Button(dialog, "Restore").click();
        // Read right after the click, before the event loop runs again, so the run is still active
        // here.
        pages_shown_during_run = window.tabs().isVisible();
        EXPECT_TRUE(finished.wait(60000));
        // The menu text is taken while the dialog is still open, to show that the window learns of
        // the new step at the end of the run and not when the dialog closes.
        undo_at_run_end = FindCommand(*window.menuBar(), command::kUndo)->text();
        EXPECT_EQ(dialog.log().lines().back(), "Local Variables restored successfully.");
        dialog.show();
        PressEscape(dialog);
        return dialog.result();
    });
    window.RunCommand(command::kRestoreDebugInfo);
    EXPECT_TRUE(pages_shown_during_run) << "the run works on a copy: the pages may show the class";
    EXPECT_EQ(undo_at_run_end, "&Undo Restore debug info") << "the window knows the step while the dialog is open";
    EXPECT_TRUE(window.tabs().isVisible());
    EXPECT_TRUE(window.windowTitle().endsWith(" - *modified")) << window.windowTitle().toStdString();

    window.RunCommand(command::kSave);  // back to the class's own file: no chooser
    ASSERT_FALSE(context_.document.Class()->Modified());
    ASSERT_EQ(context_.document.Class()->FileName(), class_path_);

    // The debugger reads from disk, so it needs both the saved class and the listing beside it
    // under classes_.
    test::ExpectDebuggerStepsThroughListing(*jdb, classes_);
}

}  // namespace
}  // namespace vel
