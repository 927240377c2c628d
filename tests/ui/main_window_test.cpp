#include "ui/main/main_window.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QDropEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QUrl>
#include <QWindow>

#include <filesystem>
#include <fstream>
#include <functional>

#include "app/code_edits.h"
#include "app/code_location.h"
#include "app_test_support.h"
#include "base/text_convert.h"
#include "model/constant_pool.h"
#include "model/field_info.h"
#include "java_build.h"
#include "scripted_context.h"
#include "scripted_interaction.h"
#include "ui/code/opcode_help_window.h"
#include "ui/common/list_view.h"
#include "ui/common/menu_resources.h"
#include "ui/common/qt_user_interaction.h"
#include "ui/editors/access_flags_dialog.h"
#include "ui/main/class_page.h"
#include "ui/main/history_view.h"
#include "ui/main/member_page.h"
#include "ui/main/overview_page.h"
#include "ui_test_support.h"

namespace vel {
namespace {

namespace fs = std::filesystem;
using Prompt = test::ScriptedInteraction::Prompt;

std::u16string U16(const fs::path& path) { return Utf8ToUtf16(path.string()); }
QString Q(const fs::path& path) { return QString::fromStdString(path.string()); }

// The title names the word size of the build: "(x64)" on a 64-bit build.
const QString kProductTitle = sizeof(void*) == 8 ? "Vellmora - v1.6 (c472) (x64)" : "Vellmora - v1.6 (c472) (x86)";

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        VEL_REQUIRE_JDK();
        // javac once for the suite; each test works on its own copies.
        static test::TempDir compiled;
        static test::JavaBuild build = test::CompileJava(
            compiled.path(), {{"Sample.java", "public class Sample { int x; }"}, {"Other.java", "class Other {}"}}, {});
        ASSERT_TRUE(build.ok) << build.error;
        for (const fs::path& file : build.classes) fs::copy_file(file, temp_.path() / file.filename());
        sample_ = temp_.path() / "Sample.class";
        other_ = temp_.path() / "Other.class";
        blocker_ = temp_.path() / "blocker";
        std::ofstream(blocker_) << "a file where a folder is expected: nothing can be written below it";
        // The window runs only on settings that have their file, as the start-up makes them.
        ShellVerb no_verb{ui_, temp_.path() / "no-verb.desktop", "/nowhere/vellmora"};
        context_.settings.Create(no_verb);
        ASSERT_FALSE(context_.settings.initialization_failed());
        window_ = std::make_unique<CDlgMain>(context_);
        window_->show();
    }

    // The sample opened and changed, as an edit would.
    void OpenAndEdit() {
        if (context_.document.Class()) context_.document.Class()->SetModified(false);  // a previous case's edits
        window_->OpenAfterSaveQuestion(U16(sample_));
        ASSERT_NE(context_.document.Class(), nullptr);
        ASSERT_EQ(Edit(u"Change minor version", [](CClassFile& c) { c.SetMinorVersion(7); }), EditResult::kApplied);
        ui_.prompts.clear();
    }

    // Runs `change` as a command, as a page does, and tells the window.
    EditResult Edit(std::u16string name, const std::function<void(CClassFile&)>& change) {
        const EditResult result = context_.document.Apply(std::move(name), [&](CClassFile& c) {
            change(c);
            return true;
        });
        window_->DocumentChanged();
        return result;
    }

    std::vector<std::uint8_t> Written() { return context_.document.Class()->Serialize().value_or(std::vector<std::uint8_t>{}); }

    void Drop(const std::vector<fs::path>& files) {
        QMimeData data;
        QList<QUrl> urls;
        // As a file manager writes them: the name's bytes percent-encoded, whatever they are.
        for (const fs::path& file : files) {
            urls << QUrl::fromEncoded("file://" + QByteArray::fromStdString(file.native()).toPercentEncoding("/"));
        }
        data.setUrls(urls);
        // As a real drag: the drop goes to the widget that accepted the drag when it entered.
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window_.get(), &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window_.get(), &drop);
        EXPECT_TRUE(drop.isAccepted());
        // The open runs after the drop has returned.
        QCoreApplication::processEvents();
    }

    QAction& Command(int command) {
        QAction* action = FindCommand(*window_->menuBar(), command);
        EXPECT_NE(action, nullptr) << command;
        return *action;
    }

    QStringList RecentMenuTexts() {
        QStringList texts;
        for (QAction* item : window_->menuBar()->actions().at(0)->menu()->actions()) {
            if (!item->menu()) continue;
            for (QAction* action : item->menu()->actions()) {
                if (!action->isSeparator()) texts << action->text();
            }
        }
        return texts;
    }


    QString ShownTitle() { return window_->windowHandle()->title(); }

    test::TempDir temp_;
    test::ScriptedInteraction ui_;
    test::RecordingLauncher launcher_;
    AppContext context_ = test::ScriptedContext(U16(temp_.path()) + u"/", ui_, &launcher_);
    std::unique_ptr<CDlgMain> window_;
    fs::path sample_, other_, blocker_;
};

TEST_F(MainWindowTest, EmptyWindow) {
    EXPECT_EQ(ShownTitle(), kProductTitle);
    EXPECT_FALSE(Command(command::kSave).isEnabled());
    EXPECT_EQ(window_->minimumSize(), QSize(750, 520));
    EXPECT_TRUE(window_->acceptDrops());
    EXPECT_TRUE(RecentMenuTexts().isEmpty());
}

// The four pages in tab order; the current one shows the class at once after an open, and an
// edit made while another page is current shows when its page is selected.
TEST_F(MainWindowTest, TabsHoldTheFourPagesAndShowTheClass) {
    QTabWidget& tabs = window_->tabs();
    ASSERT_EQ(tabs.count(), 4);
    EXPECT_EQ(tabs.tabText(0), "Overview");
    EXPECT_EQ(tabs.tabText(1), "Constant Pool");
    EXPECT_EQ(tabs.tabText(2), "Fields");
    EXPECT_EQ(tabs.tabText(3), "Methods");
    EXPECT_EQ(tabs.currentIndex(), 0);
    for (int i = 0; i < 4; ++i) EXPECT_NE(qobject_cast<ClassPage*>(tabs.widget(i)), nullptr) << i;

    auto rows_shown = [&](int tab) {
        int rows = 0;
        for (QAbstractItemView* view : tabs.widget(tab)->findChildren<QAbstractItemView*>()) {
            // A combo box's popup list is a window of its own, not part of the page.
            if (view->model() && view->window() == window_.get()) rows += view->model()->rowCount();
        }
        return rows;
    };
    tabs.setCurrentIndex(1);
    EXPECT_EQ(rows_shown(1), 0);
    window_->OpenAfterSaveQuestion(U16(sample_));
    const int pool_rows = rows_shown(1);
    EXPECT_GT(pool_rows, 0) << "the current page shows the class just opened";

    // An entry appended while another page is current shows once the pool page is selected.
    tabs.setCurrentIndex(3);
    ASSERT_NE(FindOrAddUtf8(context_.document.Class()->Pool(), u"appended while away", context_.logger.get()), 0);
    tabs.setCurrentIndex(1);
    EXPECT_EQ(rows_shown(1), pool_rows + 1);

    fs::remove(other_);
    ui_.message_answers = {MessageAnswer::kOk};
    window_->OpenAfterSaveQuestion(U16(other_));
    EXPECT_EQ(ui_.MessageTexts().size(), 1u);
    EXPECT_EQ(rows_shown(1), pool_rows + 1) << "a failed open leaves the open class on the pages";
}

enum class Trigger { kOpen, kRecent, kDrop, kClose };
enum class Answer { kNo, kYesSaved, kYesSaveFailed, kCancel };

// The save question before each way of replacing the class or closing, with every answer: the
// window, the file on disk and the edits afterwards.
TEST_F(MainWindowTest, SaveQuestionTable) {
    const char* trigger_names[] = {"open", "recent", "drop", "close"};
    const char* answer_names[] = {"no", "yes, saved", "yes, save failed", "cancel"};
    const std::vector<std::uint8_t> original = test::ReadBytes(sample_);
    for (Trigger trigger : {Trigger::kOpen, Trigger::kRecent, Trigger::kDrop, Trigger::kClose}) {
        for (Answer answer : {Answer::kNo, Answer::kYesSaved, Answer::kYesSaveFailed, Answer::kCancel}) {
            SCOPED_TRACE(std::string(trigger_names[int(trigger)]) + ", " + answer_names[int(answer)]);
            window_->show();
            context_.settings.AddRecentFile(U16(other_));
            fs::remove_all(sample_);
            test::WriteBytes(sample_, original);
            OpenAndEdit();
            // Yes saves where the class came from; a folder there now makes that save fail.
            if (answer == Answer::kYesSaveFailed) {
                fs::remove(sample_);
                fs::create_directory(sample_);
            }
            ui_.message_answers = {answer == Answer::kNo       ? MessageAnswer::kNo
                                   : answer == Answer::kCancel ? MessageAnswer::kCancel
                                                               : MessageAnswer::kYes};
            if (answer == Answer::kYesSaveFailed) ui_.message_answers.push_back(MessageAnswer::kOk);  // the error
            ui_.file_answers.clear();
            const bool goes_on = answer == Answer::kNo || answer == Answer::kYesSaved;
            if (trigger == Trigger::kOpen && goes_on) ui_.file_answers.push_back(U16(other_));

            bool closed = false;
            switch (trigger) {
                case Trigger::kOpen: window_->RunCommand(command::kOpen); break;
                case Trigger::kRecent: window_->RunCommand(command::kFirstRecentFile + 1); break;
                case Trigger::kDrop: Drop({other_}); break;
                case Trigger::kClose: closed = window_->close(); break;
            }

            ASSERT_FALSE(ui_.prompts.empty());
            EXPECT_EQ(ui_.prompts[0].text, u"File has been modified, do you want to save changes ?");
            EXPECT_EQ(ui_.prompts[0].caption, u"Vellmora - Save ?");
            EXPECT_EQ(ui_.prompts[0].buttons, MessageButtons::kYesNoCancel);
            EXPECT_TRUE(ui_.file_answers.empty()) << "every scripted chooser was asked";
            if (answer == Answer::kYesSaveFailed) {
                EXPECT_TRUE(ui_.MessageTexts().back().starts_with(u"Error during file saving: "));
            } else {
                EXPECT_EQ(test::ReadBytes(sample_)[5], answer == Answer::kYesSaved ? 7u : 0u)
                    << "only Yes writes, and in place";
            }
            if (goes_on) {
                if (trigger == Trigger::kClose) {
                    EXPECT_TRUE(closed);
                    EXPECT_FALSE(window_->isVisible());
                } else {
                    ASSERT_NE(context_.document.Class(), nullptr);
                    EXPECT_EQ(context_.document.Class()->FileName(), U16(other_));
                    EXPECT_EQ(ShownTitle(), kProductTitle + " - " + Q(other_));
                }
            } else {
                EXPECT_FALSE(closed);
                EXPECT_TRUE(window_->isVisible());
                ASSERT_NE(context_.document.Class(), nullptr);
                EXPECT_EQ(context_.document.Class()->FileName(), U16(sample_));
                EXPECT_EQ(context_.document.Class()->MinorVersion(), 7);
                EXPECT_TRUE(context_.document.Class()->Modified());
                EXPECT_TRUE(ShownTitle().endsWith(" - *modified"));
            }
            ui_.message_answers.clear();
            ui_.file_answers.clear();
        }
    }
}

TEST_F(MainWindowTest, TitleAndMenusShowFileNamesAsTheyAre) {
    const fs::path odd_dir = temp_.path() / "a [*] & <b>bold";
    fs::create_directories(odd_dir);
    fs::copy_file(sample_, odd_dir / "S&[*].class");
    window_->OpenAfterSaveQuestion(U16(odd_dir / "S&[*].class"));
    EXPECT_EQ(ShownTitle(), kProductTitle + " - " + Q(odd_dir / "S&[*].class"));
    ASSERT_EQ(RecentMenuTexts().size(), 1);
    EXPECT_EQ(RecentMenuTexts()[0], QString(Q(odd_dir / "S&[*].class")).replace("&", "&&"));
    EXPECT_TRUE(Command(command::kSave).isEnabled());

    // Save As under another odd name: ".class" appended, the title names the file just written.
    context_.document.Class()->SetModified();
    ui_.file_answers = {U16(odd_dir / "copy [*]")};
    window_->RunCommand(command::kSaveAs);
    EXPECT_TRUE(fs::exists(odd_dir / "copy [*].class"));
    EXPECT_EQ(ShownTitle(), kProductTitle + " - " + Q(odd_dir / "copy [*].class"));
}

// The File and Help commands by their standard keys, as a person presses them in the window: Save
// writes back to the class's file, Save As starts at it, Open asks for a file, F1 opens the help and
// Ctrl+Q closes the window.
TEST_F(MainWindowTest, StandardShortcutsRunTheCommands) {
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    OpenAndEdit();

    QTest::keyClick(window_.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(ui_.prompts.empty()) << "Save asks nothing";
    EXPECT_EQ(test::ReadBytes(sample_)[5], 7u);
    EXPECT_FALSE(context_.document.Class()->Modified());
    EXPECT_EQ(ShownTitle(), kProductTitle + " - " + Q(sample_));

    ui_.file_answers = {U16(temp_.path() / "Copy")};
    QTest::keyClick(window_.get(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(ui_.prompts.size(), 1u);
    EXPECT_EQ(ui_.prompts[0].kind, Prompt::kSaveFile);
    EXPECT_EQ(ui_.prompts[0].file_options.initial_name, U16(sample_)) << "starts in the class's folder, its name filled in";
    EXPECT_EQ(test::ReadBytes(temp_.path() / "Copy.class"), test::ReadBytes(sample_));
    EXPECT_EQ(context_.document.Class()->FileName(), U16(temp_.path() / "Copy.class"));
    ui_.prompts.clear();

    ui_.file_answers = {std::nullopt};
    QTest::keyClick(window_.get(), Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(ui_.prompts.size(), 1u);
    EXPECT_EQ(ui_.prompts[0].kind, Prompt::kOpenFile);

    fs::create_directories(temp_.path() / "help");
    std::ofstream(temp_.path() / "help" / "index.html") << "<html></html>";
    QTest::keyClick(window_.get(), Qt::Key_F1);
    EXPECT_EQ(launcher_.files, std::vector<fs::path>{temp_.path() / "help" / "index.html"});

    QTest::keyClick(window_.get(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(window_->isVisible());
}

// Bytes after the end of the class: a warning when the file opens, and the question before Save
// would lose them.
TEST_F(MainWindowTest, BytesAfterTheClassAreNamedAndSaveAsksBeforeLeavingThemOut) {
    auto bytes = test::ReadBytes(sample_);
    bytes.insert(bytes.end(), 5, 0x00);
    test::WriteBytes(sample_, bytes);
    ui_.message_answers = {MessageAnswer::kOk};
    window_->OpenAfterSaveQuestion(U16(sample_));
    ASSERT_NE(context_.document.Class(), nullptr);
    ASSERT_EQ(ui_.prompts.size(), 1u);
    EXPECT_EQ(ui_.prompts[0].icon, MessageIcon::kWarning);
    EXPECT_TRUE(ui_.prompts[0].text.ends_with(u"\n5 bytes follow the end of the class. They are not part of it, the "
                                              u"JVM refuses the file with them, and saving leaves them out."));
    ui_.prompts.clear();
    context_.document.Class()->SetModified();
    ui_.message_answers = {MessageAnswer::kNo};
    window_->RunCommand(command::kSave);
    ASSERT_EQ(ui_.prompts.size(), 1u);
    EXPECT_TRUE(ui_.prompts[0].text.ends_with(u"\n\nSave the class without them ?"));
    EXPECT_EQ(test::ReadBytes(sample_), bytes) << "No keeps the file as it is";
    EXPECT_TRUE(context_.document.Class()->Modified());
}

// Save of a class whose changed code the JVM would refuse: one question names the method, Cancel
// writes nothing, Save anyway writes the class as it is.
TEST_F(MainWindowTest, SaveAsksWhenTheChangedCodeWouldBeRefused) {
    window_->OpenAfterSaveQuestion(U16(sample_));
    ASSERT_NE(context_.document.Class(), nullptr);
    const auto original = test::ReadBytes(sample_);
    CAttrCode* constructor = FindCodeAttribute(*context_.document.Class()->Methods().front());
    ASSERT_NE(constructor, nullptr);
    const CodeLocation location = *LocateCode(*context_.document.Class(), *constructor);
    // A pop on the empty stack of the constructor's first instruction.
    ASSERT_EQ(context_.document.Apply(u"Insert", InsertInstructionsChange(location, 0, SplicePlace::kBefore, u"pop")),
              EditResult::kApplied);
    window_->DocumentChanged();
    ui_.prompts.clear();

    ui_.message_answers = {MessageAnswer::kCancel};
    window_->RunCommand(command::kSave);
    ASSERT_EQ(ui_.prompts.size(), 1u);
    EXPECT_EQ(ui_.prompts[0].buttons, MessageButtons::kSaveAnywayCancel);
    EXPECT_NE(ui_.prompts[0].text.find(u"method <init>()V at offset 0: "), std::u16string::npos)
        << Utf16ToUtf8(ui_.prompts[0].text).value_or("");
    EXPECT_EQ(test::ReadBytes(sample_), original) << "Cancel writes nothing";
    EXPECT_TRUE(context_.document.Modified());

    ui_.message_answers = {MessageAnswer::kOk};
    window_->RunCommand(command::kSave);
    EXPECT_EQ(test::ReadBytes(sample_), Written()) << "Save anyway writes the class as it is";
    EXPECT_FALSE(context_.document.Modified());
    // Saved, the code no longer differs from the saved class: the next save asks nothing.
    ui_.prompts.clear();
    window_->RunCommand(command::kSave);
    EXPECT_TRUE(ui_.prompts.empty());
}

TEST_F(MainWindowTest, RecentFilesOpenMoveToTopAndDeletedOnesDrop) {
    context_.settings.AddRecentFile(U16(sample_));
    context_.settings.AddRecentFile(U16(other_));
    window_->RunCommand(command::kFirstRecentFile + 1);  // the sample, second in the list
    ASSERT_NE(context_.document.Class(), nullptr);
    EXPECT_EQ(RecentMenuTexts(), (QStringList{Q(sample_), Q(other_)}));

    fs::remove(other_);
    ui_.message_answers = {MessageAnswer::kOk};
    window_->RunCommand(command::kFirstRecentFile + 1);
    EXPECT_EQ(ui_.MessageTexts(), std::vector<std::u16string>{
                              u"Error during file loading: " + U16(other_) +
                              u"\nThe file cannot be opened: No such file or directory."});
    // The deleted file leaves the menu; the class that was open stays, with its commands and title.
    EXPECT_EQ(RecentMenuTexts(), QStringList{Q(sample_)});
    ASSERT_NE(context_.document.Class(), nullptr);
    EXPECT_EQ(context_.document.Class()->FileName(), U16(sample_));
    EXPECT_TRUE(Command(command::kSave).isEnabled());
    EXPECT_EQ(ShownTitle(), kProductTitle + " - " + Q(sample_));
}

TEST_F(MainWindowTest, DropOpensTheFirstFileOnly) {
    Drop({other_, sample_});
    ASSERT_NE(context_.document.Class(), nullptr);
    EXPECT_EQ(context_.document.Class()->FileName(), U16(other_));
    EXPECT_EQ(RecentMenuTexts(), QStringList{Q(other_)});

    const fs::path text = temp_.path() / "readme.txt";
    std::ofstream(text) << "not a class";
    ui_.message_answers = {MessageAnswer::kOk};
    Drop({text});
    ASSERT_EQ(ui_.MessageTexts().size(), 1u);
    EXPECT_TRUE(ui_.MessageTexts()[0].starts_with(u"Error during file loading: " + U16(text) + u"\nThis is not a class file"))
        << Utf16ToUtf8(ui_.MessageTexts()[0]).value_or("");
    ASSERT_NE(context_.document.Class(), nullptr) << "the class that was open stays";
    EXPECT_EQ(context_.document.Class()->FileName(), U16(other_));
}

// A file name that is no UTF-8, dropped on the window: the class opens from that very file, the
// title shows U+FFFD for the bytes, and Save writes back to it.
TEST_F(MainWindowTest, AFileNameThatIsNoUtf8OpensFromADropAndSavesInPlace) {
    const fs::path odd = temp_.path() / "Caf\xE9 \xFF.class";
    fs::copy_file(sample_, odd);
    Drop({odd});
    EXPECT_TRUE(ui_.prompts.empty());
    ASSERT_NE(context_.document.Class(), nullptr);
    EXPECT_EQ(context_.document.Class()->FileName().native(), odd.native());
    EXPECT_EQ(ShownTitle(), kProductTitle + " - " + Q(temp_.path()) + QString::fromUtf16(u"/Caf\uFFFD \uFFFD.class"));
    context_.document.Class()->SetMinorVersion(7);
    context_.document.Class()->SetModified();
    window_->RunCommand(command::kSave);
    EXPECT_TRUE(ui_.prompts.empty());
    EXPECT_EQ(test::ReadBytes(odd)[5], 7u);
    EXPECT_EQ(test::ReadBytes(sample_)[5], 0u);
}

TEST_F(MainWindowTest, HugeDropIsRefusedAndTheClassStays) {
    window_->OpenAfterSaveQuestion(U16(sample_));
    const fs::path huge = temp_.path() / "disk.img";
    std::ofstream(huge) << "x";
    fs::resize_file(huge, (std::uintmax_t{256} << 20) + 1);  // sparse
    ui_.message_answers = {MessageAnswer::kOk};
    Drop({huge});
    ASSERT_EQ(ui_.MessageTexts().size(), 1u);
    EXPECT_TRUE(ui_.MessageTexts()[0].starts_with(u"File is too large to be a .class file"));
    ASSERT_NE(context_.document.Class(), nullptr);
    EXPECT_EQ(context_.document.Class()->FileName(), U16(sample_));
}

// The help window is made with the main window, hidden, shown by its command, only hidden by its
// close box and gone with the main window.
TEST_F(MainWindowTest, OpcodesHelpWindowLivesAsLongAsTheMainWindow) {
    QPointer<CDlgOpcodesHelp> help = OpcodeHelpWindowOf(context_);
    ASSERT_FALSE(help.isNull());
    EXPECT_EQ(help->parent(), nullptr);
    EXPECT_FALSE(help->isVisible());
    EXPECT_TRUE(Command(command::kOpcodesHelp).isEnabled());
    window_->RunCommand(command::kOpcodesHelp);
    EXPECT_TRUE(help->isVisible());
    help->close();
    EXPECT_FALSE(help->isVisible());
    EXPECT_FALSE(help.isNull());
    // Closing the main window closes an open help window too, so the program ends.
    window_->RunCommand(command::kOpcodesHelp);
    EXPECT_TRUE(window_->close());
    EXPECT_FALSE(help->isVisible());
    window_.reset();
    EXPECT_TRUE(help.isNull());
}

// Every command of the main menu with no class loaded.
TEST_F(MainWindowTest, EveryCommandWithNoClass) {
    for (int command : {command::kRestoreDebugInfo, command::kSettings, command::kOpcodesHelp, command::kAbout}) {
        EXPECT_TRUE(Command(command).isEnabled()) << command;
    }

    // The restore dialog opens but has nothing to run.
    bool restore_enabled = true;
    ui_.dialog_drivers.push_back([&](ModalDialog dialog) {
        for (QPushButton* button : DialogOf(dialog).findChildren<QPushButton*>()) {
            if (button->text() == "Restore") restore_enabled = button->isEnabled();
        }
        DialogOf(dialog).reject();
        return DialogOf(dialog).result();
    });
    window_->RunCommand(command::kRestoreDebugInfo);
    EXPECT_FALSE(restore_enabled);

    // Settings and the about box open as nested dialogs; Cancel and Escape close them.
    QString settings_title, about_title;
    ui_.dialog_drivers.push_back([&](ModalDialog dialog) {
        settings_title = DialogOf(dialog).windowTitle();
        DialogOf(dialog).reject();
        return DialogOf(dialog).result();
    });
    ui_.dialog_drivers.push_back([&](ModalDialog dialog) {
        about_title = DialogOf(dialog).windowTitle();
        DialogOf(dialog).reject();
        return DialogOf(dialog).result();
    });
    window_->RunCommand(command::kSettings);
    window_->RunCommand(command::kAbout);
    EXPECT_EQ(settings_title, "Settings");
    EXPECT_EQ(about_title, "About Vellmora");
    ui_.prompts.clear();

    ui_.file_answers = {std::nullopt};
    window_->RunCommand(command::kOpen);
    ASSERT_EQ(ui_.prompts.size(), 1u);
    EXPECT_EQ(ui_.prompts[0].kind, Prompt::kOpenFile);
    EXPECT_TRUE(ui_.prompts[0].file_options.must_exist);
    ASSERT_EQ(ui_.prompts[0].file_options.filters.size(), 3u);
    EXPECT_EQ(ui_.prompts[0].file_options.filters[0].name, u"Java classes and archives");
    EXPECT_EQ(ui_.prompts[0].file_options.filters[0].pattern, u"*.class *.jar *.zip *.war *.ear *.jmod");
    EXPECT_EQ(ui_.prompts[0].file_options.filters[1].name, u"Java .class files");
    EXPECT_EQ(ui_.prompts[0].file_options.filters[2].pattern, u"*.*");
    ui_.prompts.clear();

    window_->RunCommand(command::kSave);
    window_->RunCommand(command::kSaveAs);
    EXPECT_TRUE(ui_.prompts.empty()) << "Save and Save As do nothing without a class";
    EXPECT_FALSE(Command(command::kSaveAs).isEnabled());

    ui_.message_answers = {MessageAnswer::kOk};
    window_->RunCommand(command::kHelpTopics);
    EXPECT_TRUE(launcher_.files.empty()) << "no help file in this program folder";
    EXPECT_EQ(ui_.MessageTexts(), std::vector<std::u16string>{u"The help was not found: it belongs in " +
                                                              U16(temp_.path() / "help" / "index.html")});
    ui_.prompts.clear();
    fs::create_directories(temp_.path() / "help");
    std::ofstream(temp_.path() / "help" / "index.html") << "<html></html>";
    window_->RunCommand(command::kHelpTopics);
    EXPECT_EQ(launcher_.files, std::vector<fs::path>{temp_.path() / "help" / "index.html"});

    window_->RunCommand(command::kDonate);
    EXPECT_EQ(launcher_.addresses.size(), 1u);

    ui_.message_answers = {MessageAnswer::kOk};
    window_->RunCommand(command::kRegisterShellVerb);
    EXPECT_EQ(ui_.MessageTexts(), std::vector<std::u16string>{u"Shell extension registered successfully."});
    EXPECT_TRUE(context_.settings.flags.shell_extension);
    EXPECT_FALSE(Command(command::kRegisterShellVerb).isEnabled());
    EXPECT_TRUE(Command(command::kUnregisterShellVerb).isEnabled());
    ui_.prompts.clear();
    ui_.message_answers = {MessageAnswer::kOk};
    window_->RunCommand(command::kUnregisterShellVerb);
    EXPECT_EQ(ui_.MessageTexts(), std::vector<std::u16string>{u"Shell extension successfully unregistered."});
    EXPECT_FALSE(context_.settings.flags.shell_extension);
    EXPECT_TRUE(Command(command::kRegisterShellVerb).isEnabled());
    EXPECT_FALSE(Command(command::kUnregisterShellVerb).isEnabled());
    ui_.prompts.clear();

    // No update host is configured: the check fails, on a worker, with the window responsive.
    QSignalSpy finished(window_.get(), &CDlgMain::updateCheckFinished);
    ui_.message_answers = {MessageAnswer::kOk};
    window_->RunCommand(command::kCheckForUpdates);
    EXPECT_FALSE(Command(command::kCheckForUpdates).isEnabled()) << "one check at a time";
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(ui_.MessageTexts(), std::vector<std::u16string>{u"Update check failed."});
    EXPECT_TRUE(Command(command::kCheckForUpdates).isEnabled());

    window_->RunCommand(command::kExit);
    EXPECT_FALSE(window_->isVisible());
    EXPECT_EQ(context_.document.Class(), nullptr);
}

// Save in the settings: the member pages' lists get the chosen font and the Options menu follows
// the shell verb.
TEST_F(MainWindowTest, SettingsSaveGivesThePagesTheFontAndUpdatesTheShellVerbItems) {
    ui_.font_answers = {FontSpec{u"DejaVu Sans Mono", -19, 400, 0, false}};
    ui_.dialog_drivers.push_back([](ModalDialog handle) {
        QDialog& dialog = DialogOf(handle);
        for (QCheckBox* box : dialog.findChildren<QCheckBox*>()) {
            if (box->text() == "Register shell extension" && !box->isChecked()) box->click();
        }
        for (const char* text : {"...", "Save"}) {
            for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
                if (button->text() == text) button->click();
            }
        }
        return dialog.result();
    });
    window_->RunCommand(command::kSettings);
    EXPECT_EQ(context_.settings.font().height, -19);
    EXPECT_NE(test::ReadText(fs::path(context_.settings.ini_path())).find("FontHeight=-19"), std::string::npos)
        << "Save writes the settings file";
    for (int tab : {2, 3}) {
        auto* page = qobject_cast<MemberPage*>(window_->tabs().widget(tab));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->membersList()->font().pixelSize(), 19) << tab;
    }
    EXPECT_FALSE(Command(command::kRegisterShellVerb).isEnabled());
    EXPECT_TRUE(Command(command::kUnregisterShellVerb).isEnabled());
    ui_.message_answers = {MessageAnswer::kOk};
    window_->RunCommand(command::kUnregisterShellVerb);  // the desktop folder is shared by the suite
}

}  // namespace
}  // namespace vel

namespace vel {
namespace {

// The Edit menu names what Undo and Redo would take back or do again, greys them when there is
// nothing, and the keys walk the history: undoing to the saved state clears the title's mark.
TEST_F(MainWindowTest, UndoAndRedoInTheEditMenuNameTheCommandAndFollowTheKeys) {
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    EXPECT_FALSE(Command(command::kUndo).isEnabled());
    EXPECT_FALSE(Command(command::kRedo).isEnabled());
    window_->OpenAfterSaveQuestion(U16(sample_));
    ASSERT_NE(context_.document.Class(), nullptr);
    const auto original = test::ReadBytes(sample_);
    EXPECT_EQ(Command(command::kUndo).text(), "&Undo");
    EXPECT_FALSE(Command(command::kUndo).isEnabled());

    ASSERT_EQ(Edit(u"Change minor version", [](CClassFile& c) { c.SetMinorVersion(7); }), EditResult::kApplied);
    ASSERT_EQ(Edit(u"Rename R&D", [](CClassFile& c) { c.SetMajorVersion(c.MajorVersion() - 1); }), EditResult::kApplied);
    const auto edited = Written();
    EXPECT_EQ(Command(command::kUndo).text(), "&Undo Rename R&&D") << "an & of the name is no mnemonic";
    EXPECT_TRUE(Command(command::kUndo).isEnabled());
    EXPECT_EQ(Command(command::kRedo).text(), "&Redo");
    EXPECT_FALSE(Command(command::kRedo).isEnabled());
    EXPECT_EQ(ShownTitle(), kProductTitle + " - " + Q(sample_) + " - *modified");

    QTest::keyClick(window_.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Command(command::kUndo).text(), "&Undo Change minor version");
    EXPECT_EQ(Command(command::kRedo).text(), "&Redo Rename R&&D");
    EXPECT_TRUE(Command(command::kRedo).isEnabled());
    EXPECT_EQ(window_->statusBar()->currentMessage(), "Undone: Rename R&D");
    QTest::keyClick(window_.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Written(), original) << "undo all gives the file's bytes";
    EXPECT_EQ(ShownTitle(), kProductTitle + " - " + Q(sample_)) << "back at the saved state";
    EXPECT_FALSE(Command(command::kUndo).isEnabled());

    QTest::keyClick(window_.get(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(window_->statusBar()->currentMessage(), "Redone: Change minor version");
    QTest::keyClick(window_.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Written(), edited) << "redo all gives the edited class";
    EXPECT_FALSE(Command(command::kRedo).isEnabled());

    // A save makes this the saved state; undo then marks the class modified again, redo clears it.
    QTest::keyClick(window_.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(test::ReadBytes(sample_), edited);
    QTest::keyClick(window_.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(ShownTitle(), kProductTitle + " - " + Q(sample_) + " - *modified");
    QTest::keyClick(window_.get(), Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(window_.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(test::ReadBytes(sample_), original) << "edit, save, undo, save: the original bytes";

    // A new edit after an undo drops what was undone.
    ASSERT_EQ(Edit(u"Change minor version", [](CClassFile& c) { c.SetMinorVersion(3); }), EditResult::kApplied);
    EXPECT_FALSE(Command(command::kRedo).isEnabled());
}

// The history view lists the state the class was opened in and one row per command; the current
// one is selected and bold, the undone ones greyed; a click or Enter goes to a state.
TEST_F(MainWindowTest, UndoHistoryViewShowsTheStatesAndGoesToTheOneChosen) {
    window_->OpenAfterSaveQuestion(U16(sample_));
    ASSERT_NE(context_.document.Class(), nullptr);
    const auto original = test::ReadBytes(sample_);
    std::vector<std::vector<std::uint8_t>> states{original};
    for (int minor : {1, 2, 3}) {
        ASSERT_EQ(Edit(u"Minor version " + Utf8ToUtf16(std::to_string(minor)),
                       [minor](CClassFile& c) { c.SetMinorVersion(static_cast<std::uint16_t>(minor)); }),
                  EditResult::kApplied);
        states.push_back(Written());
    }
    HistoryView& view = window_->historyView();
    EXPECT_FALSE(view.isVisible());
    window_->RunCommand(command::kUndoHistory);
    ASSERT_TRUE(view.isVisible());
    ListView& list = *view.list();
    QAbstractItemModel& model = *list.model();
    ASSERT_EQ(model.rowCount(), 4);
    QStringList rows;
    for (int row = 0; row < 4; ++row) rows << model.index(row, 0).data().toString();
    EXPECT_EQ(rows, (QStringList{"Opened Sample.class", "Minor version 1", "Minor version 2", "Minor version 3"}));
    EXPECT_EQ(list.SelectedRow(), 3);
    EXPECT_TRUE(model.index(3, 0).data(Qt::FontRole).value<QFont>().bold());

    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(model.index(1, 0)).center());
    EXPECT_EQ(context_.document.Position(), 1u);
    EXPECT_EQ(Written(), states[1]);
    EXPECT_EQ(list.SelectedRow(), 1);
    EXPECT_FALSE(model.index(1, 0).data(Qt::ForegroundRole).isValid());
    EXPECT_TRUE(model.index(2, 0).data(Qt::ForegroundRole).isValid()) << "undone: greyed";
    EXPECT_EQ(window_->statusBar()->currentMessage(), "Undone: Minor version 2");
    EXPECT_EQ(Command(command::kRedo).text(), "&Redo Minor version 2");

    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(model.index(0, 0)).center());
    EXPECT_EQ(Written(), original);
    EXPECT_FALSE(context_.document.Class()->Modified());
    list.SelectRow(3);
    QTest::keyClick(&list, Qt::Key_Return);
    EXPECT_EQ(Written(), states[3]);
    EXPECT_EQ(window_->statusBar()->currentMessage(), "Redone: Minor version 3");

    // Opening another class starts its own history.
    window_->RunCommand(command::kSave);
    window_->OpenAfterSaveQuestion(U16(other_));
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.index(0, 0).data().toString(), "Opened Other.class");
    EXPECT_FALSE(Command(command::kUndo).isEnabled());
}

// What a page did comes back with Ctrl+Z and goes again with Ctrl+Y: a flags edit through the
// Overview page's editor, and a field deleted on the Fields page while that page shows it.
TEST_F(MainWindowTest, UndoAndRedoOfPageEditsShowOnThePages) {
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    window_->OpenAfterSaveQuestion(U16(sample_));
    ASSERT_NE(context_.document.Class(), nullptr);
    const auto original = test::ReadBytes(sample_);
    auto& overview = *qobject_cast<OverviewPage*>(window_->tabs().widget(0));
    QLineEdit& flags = *overview.field(OverviewPage::kAccessFlags);
    EXPECT_EQ(flags.text(), "public super");
    ui_.dialog_drivers.push_back([](ModalDialog handle) {
        auto& dialog = dynamic_cast<CDlgEditFlags&>(*static_cast<QDialog*>(handle));
        dialog.show();
        for (QCheckBox* box : dialog.boxes()) {
            if (box->text() == "final") QTest::mouseClick(box, Qt::LeftButton);
        }
        for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
            if (button->text() == "Save") button->click();
        }
        return dialog.result();
    });
    QTest::mouseClick(overview.editButton(OverviewPage::kAccessFlags), Qt::LeftButton);
    EXPECT_EQ(flags.text(), "public final super");
    EXPECT_EQ(Command(command::kUndo).text(), "&Undo Change access flags of class");
    QTest::keyClick(window_.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(flags.text(), "public super");
    EXPECT_EQ(Written(), original);
    QTest::keyClick(window_.get(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(flags.text(), "public final super");
    QTest::keyClick(window_.get(), Qt::Key_Z, Qt::ControlModifier);

    window_->tabs().setCurrentIndex(2);
    auto& fields = *qobject_cast<FieldsPage*>(window_->tabs().widget(2));
    ASSERT_EQ(fields.membersList()->model()->rowCount(), 1);
    fields.membersList()->SelectRow(0);
    ui_.prompts.clear();
    fields.RunCommand(command::kFieldDelete);
    EXPECT_TRUE(ui_.prompts.empty()) << "a delete asks nothing";
    EXPECT_EQ(fields.membersList()->model()->rowCount(), 0);
    EXPECT_EQ(window_->statusBar()->currentMessage(), "Deleted field x. Ctrl+Z undoes it.");
    QTest::keyClick(window_.get(), Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(fields.membersList()->model()->rowCount(), 1);
    EXPECT_EQ(fields.membersList()->model()->index(0, 0).data().toString(), "x : int");
    EXPECT_EQ(fields.membersList()->SelectedRow(), 0);
    EXPECT_EQ(fields.detail(MemberPage::kName)->text(), "x") << "the page shows the field that came back";
    EXPECT_EQ(Written(), original);
    EXPECT_EQ(ShownTitle(), kProductTitle + " - " + Q(sample_));
}

}  // namespace
}  // namespace vel
