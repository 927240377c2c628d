/*
 * Runs the Python string decrypters on a small compiled Java class and checks what reaches the
 * dialogs, the constant pool and the undo history. The fixture loads a copy of the class and finds
 * the two Utf8 constants the tests work on. A test queues answers for the prompts it expects,
 * clicks a button, lets events run until the script has ended, then inspects the recorded prompts
 * and the document. Answers and dialog drivers must be queued before the click that needs them.
 * Decrypt fills in a preview; Save runs the script itself and stores after a confirmation.
 */
#include "ui/main/decrypt_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <filesystem>

#include "app_test_support.h"
#include "base/text_convert.h"
#include "bridge_fixture.h"
#include "model/constant_pool.h"
#include "scripted_context.h"
#include "scripted_interaction.h"
#include "ui_test_support.h"
#include "ui/common/list_view.h"
#include "ui/common/menu_resources.h"
#include "ui/common/qt_text.h"
#include "ui/common/qt_user_interaction.h"
#include "ui/main/constant_pool_page.h"
#include "ui/main/script_progress.h"

namespace vel {
namespace {

namespace fs = std::filesystem;
using test::Button;
using Prompt = test::ScriptedInteraction::Prompt;

// "Hello, world" with every character shifted by 3, as the example script char_shift.py undoes.
const char kSecretSource[] = R"(public class Secret {
    static String greeting() { return "Khoor/#zruog"; }
    public static void main(String[] args) { System.out.println(greeting() + " bad"); }
}
)";

// Taken from the source tree, so the tests run the very script that the resources folder holds.
const fs::path kExampleScript = fs::path(VELLMORA_SOURCE_DIR) / "resources" / "scripts" / "char_shift.py";

// A script that never ends, also when it catches what stops it.
const char kEndlessScript[] =
    "def vm_decryptUTF8(inBuf):\n"
    "    while True:\n"
    "        try:\n"
    "            while True:\n"
    "                pass\n"
    "        except BaseException:\n"
    "            pass\n";

// Finds the child by type, at any depth, and dereferences it unchecked, so it fits just the
// dialogs that own a ScriptProgress.
ScriptProgress& Progress(QWidget& dialog) { return *dialog.findChild<ScriptProgress*>(); }

// Waits, event by event, until the script run of `dialog` has ended.
void WaitForRun(QWidget& dialog) {
    while (Progress(dialog).Running()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Clicks the button and waits for the run it started.
void ClickAndWait(QWidget& dialog, const QString& button) {
    // A click returns while the script is still running, so results can be checked after the wait
    // and not before. If the click starts no run, Running() is false at once and the wait ends
    // immediately, which is why this also suits a Decrypt with nothing ticked.
    Button(dialog, button).click();
    WaitForRun(dialog);
}

// The read-only boxes of the single decrypter: input buffer, then preview.
QLineEdit& InputBox(QWidget& dialog) { return *dialog.findChildren<QLineEdit*>().value(0); }
// The two boxes are told apart by their place among the dialog's line edits. Adding or reordering
// a QLineEdit in the dialog shifts these positions, and value() gives a null pointer when there
// are too few.
QLineEdit& PreviewBox(QWidget& dialog) { return *dialog.findChildren<QLineEdit*>().value(1); }

// Gives each test its own program folder, settings, prompts and document, so a class changed by
// one test is not seen by the next. The compiled class is the one thing they share, and they work
// on a copy of it.
class DecryptDialogsTest : public ::testing::Test {
protected:
    // Fatal assertions here end the setup and keep the test body from running, so the tests can
    // rely on a loaded class and two nonzero indexes.
    void SetUp() override {
        VEL_REQUIRE_JDK();
        const PythonVersionInfo* newest = test::NewestBuiltRow();
        ASSERT_NE(newest, nullptr);
        // The bridge library is placed in the test's program folder under the name its version row
        // gives, before that version is chosen in the settings.
        folder_.AddFile(test::BuiltBridgePath(*newest), newest->bridge_library);
        ASSERT_TRUE(context_.settings.ChoosePythonVersion(newest->version));
        // Static, so javac runs once per test process. Release 8 matters: from release 9 on, javac
        // joins strings through invokedynamic and folds " bad" into a recipe string, so the pool
        // would hold no separate " bad" constant and bad_ would stay 0.
        static test::JavaBuild build = test::CompileJavaShared({{"Secret.java", kSecretSource}}, {"--release", "8"});
        ASSERT_TRUE(build.ok) << build.error;
        class_path_ = folder_.path() / "Secret.class";
        // A copy, because one test saves the class back to class_path_ and the shared build must
        // stay as compiled.
        fs::copy_file(build.classes_dir / "Secret.class", class_path_);
        context_.document.Reset(std::make_unique<CClassFile>(context_.logger.get()));
        ASSERT_TRUE(context_.document.Class()->Load(class_path_.u16string()));
        // Index 0 is not a usable constant pool entry in a class file, so it can stand for "not
        // found" in the checks below.
        secret_ = FindUtf8(Pool(), u"Khoor/#zruog");
        bad_ = FindUtf8(Pool(), u" bad");
        ASSERT_NE(secret_, 0);
        ASSERT_NE(bad_, 0);
    }

    ConstantPool& Pool() { return context_.document.Class()->Pool(); }
    // The cast is unchecked: the index must be that of a Utf8 entry. The entry is looked up in the
    // current document on each call, so the result is right again after the document was reset,
    // while a reference kept from before would not be.
    CONSTANT_Utf8_info& Utf8(std::uint16_t index) { return static_cast<CONSTANT_Utf8_info&>(*Pool()[index]); }

    // A script file in the test's folder.
    std::u16string ScriptFile(const std::string& name, const std::string& text) {
        test::WriteText(folder_.path() / name, text);
        return (folder_.path() / name).u16string();
    }
    void TypeScript(CDlgPythonStringDecrypt& dialog, const QString& text) { dialog.script().setPlainText(text); }

    test::ProgramFolder folder_;
    test::ScriptedInteraction ui_;
    test::RecordingLauncher launcher_;
    fs::path class_path_;
    std::uint16_t secret_ = 0, bad_ = 0;
    // Must stay the last member: its initializer uses folder_, ui_ and launcher_, and members are
    // built in the order they are declared. It is also destroyed first, while the objects it was
    // given still exist.
    AppContext context_ = test::ScriptedContext(folder_.directory(), ui_, &launcher_);
};

// --- The single decrypter -----------------------------------------------------------------------

TEST_F(DecryptDialogsTest, SingleOpensWithTheDefaultScriptAndTheConstant) {
    CDlgPythonStringDecrypt dialog(context_, Utf8(secret_));
    EXPECT_EQ(dialog.windowTitle(), "Python string decrypter");
    // The default text ends right after the function's header line, so the user goes on with the
    // body.
    EXPECT_EQ(dialog.script().toPlainText(),
              "# 'inBuf' argument is input buffer represented as tuple\n# function should return list object\n"
              "def vm_decryptUTF8(inBuf):\n");
    EXPECT_EQ(dialog.script().lineWrapMode(), QPlainTextEdit::NoWrap);
    // Tab has to type a tab character instead of moving the focus, since Python code is indented
    // with it. The next tests put tab-indented scripts into this editor.
    EXPECT_FALSE(dialog.script().tabChangesFocus());
    EXPECT_EQ(InputBox(dialog).text(), "Khoor/#zruog");
    EXPECT_EQ(dialog.minimumSize(), QSize(650, 440));
}

// Follows one dialog through its three outcomes: Decrypt changes just the preview, Save answered
// with No changes nothing and leaves the dialog usable, and Save answered with Yes stores the text
// and closes with result 1.
TEST_F(DecryptDialogsTest, SinglePreviewThenSaveNoAndYes) {
    CDlgPythonStringDecrypt dialog(context_, Utf8(secret_));
    ui_.file_answers = {kExampleScript.u16string()};
    Button(dialog, "Load Script").click();
    // Prompt 0 is the file chooser, the first prompt of the test. It has to start in the scripts
    // folder of the program directory.
    EXPECT_EQ(ui_.prompts[0].file_options.initial_directory, context_.programDirectory + u"scripts/");
    EXPECT_TRUE(dialog.script().toPlainText().contains("def vm_decryptUTF8(inBuf):"));
    ClickAndWait(dialog, "Decrypt");
    EXPECT_EQ(PreviewBox(dialog).text(), "Hello, world");
    EXPECT_EQ(Utf8(secret_).Text(), u"Khoor/#zruog");
    EXPECT_FALSE(context_.document.Class()->Modified());

    // Cleared so that the count and the index below refer to Save's question alone and not to the
    // earlier file chooser.
    ui_.prompts.clear();
    // The answers are used up in order: No goes to the first Save, Yes to the second.
    ui_.message_answers = {MessageAnswer::kNo, MessageAnswer::kYes};
    ClickAndWait(dialog, "Save");
    ASSERT_EQ(ui_.prompts.size(), 1u);
    EXPECT_EQ(ui_.prompts[0].caption, u"Python decrypter");
    EXPECT_EQ(ui_.prompts[0].text,
              u"Input string:\n\"Khoor/#zruog\"\n\nwill be decrypted to:\n\"Hello, world\"\n\nDo you want to continue ?");
    EXPECT_EQ(ui_.prompts[0].buttons, MessageButtons::kYesNo);
    EXPECT_EQ(Utf8(secret_).Text(), u"Khoor/#zruog");
    EXPECT_FALSE(context_.document.Class()->Modified());

    ClickAndWait(dialog, "Save");
    EXPECT_EQ(dialog.result(), 1);
    EXPECT_EQ(Utf8(secret_).Text(), u"Hello, world");
    EXPECT_TRUE(context_.document.Class()->Modified());
}

// The script returns the five bytes A, tab, B, newline and backslash. The preview and the question
// write them as eight visible characters, A\tB\n\\, with the backslash doubled so that it can't be
// taken for the start of an escape. The constant itself gets the five raw bytes.
TEST_F(DecryptDialogsTest, SingleShowsEveryByteOfTheResult) {
    CDlgPythonStringDecrypt dialog(context_, Utf8(secret_));
    TypeScript(dialog, "def vm_decryptUTF8(inBuf):\n\treturn [65, 9, 66, 10, 92]\n");
    ClickAndWait(dialog, "Decrypt");
    EXPECT_EQ(PreviewBox(dialog).text(), "A\\tB\\n\\\\");
    ui_.message_answers = {MessageAnswer::kYes};
    ClickAndWait(dialog, "Save");
    ASSERT_EQ(ui_.prompts.size(), 1u);
    EXPECT_NE(ui_.prompts[0].text.find(u"\"A\\tB\\n\\\\\""), std::u16string::npos);
    // The explicit length of 5 makes this a comparison of whole contents, byte by byte.
    EXPECT_EQ(Utf8(secret_).String(), std::string_view("A\tB\n\\", 5));
}

// A zero byte (here the one that ends the script's input) makes a class the Java VM refuses: the
// preview shows it, Save refuses it and changes nothing.
TEST_F(DecryptDialogsTest, SingleSaveRefusesAResultThatKeepsTheZeroByte) {
    CDlgPythonStringDecrypt dialog(context_, Utf8(secret_));
    // The input ends with a zero byte that list(inBuf) hands back. "Khoor/#zruog" fills positions
    // 0 to 11, so the zero lands at position 12, which is the number the refusal names. Scripts
    // elsewhere in these tests use inBuf[:-1] to drop it.
    TypeScript(dialog, "def vm_decryptUTF8(inBuf):\n    return list(inBuf)\n");
    ClickAndWait(dialog, "Decrypt");
    EXPECT_EQ(PreviewBox(dialog).text(), "Khoor/#zruog\\x00");
    ui_.message_answers = {MessageAnswer::kOk};
    ClickAndWait(dialog, "Save");
    ASSERT_EQ(ui_.prompts.size(), 1u);
    EXPECT_EQ(ui_.prompts[0].caption, u"Error");
    EXPECT_TRUE(ui_.prompts[0].text.starts_with(u"The decrypted string holds a zero byte at position 12,"))
        << Utf16ToUtf8(ui_.prompts[0].text).value_or("");
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(Utf8(secret_).Text(), u"Khoor/#zruog");
    EXPECT_FALSE(context_.document.Class()->Modified());
}

TEST_F(DecryptDialogsTest, SingleWithARaisingScriptOrNoBridgeShowsTheErrorText) {
    CDlgPythonStringDecrypt dialog(context_, Utf8(secret_));
    TypeScript(dialog, "def vm_decryptUTF8(inBuf):\n    raise ValueError('no key')\n");
    // Announces the one text report that the failing run will show. Save below runs the script
    // again and fails again, so the count is set a second time.
    ui_.text_reports_expected = 1;
    ClickAndWait(dialog, "Decrypt");
    EXPECT_EQ(PreviewBox(dialog).text(), "#VEL#: error");
    ASSERT_EQ(ui_.prompts.size(), 1u);
    // The text after this beginning is left open, so the check does not depend on the rest of
    // Python's report. rfind with start 0 can match at position 0 alone, which makes it a "starts
    // with" test.
    EXPECT_EQ(ui_.prompts[0].kind, Prompt::kTextReport);
    // A typed script is named as such; one loaded from a file by its name.
    EXPECT_EQ(ui_.prompts[0].text.rfind(u"The script in the editor failed:\nValueError: no key\n", 0), 0u)
        << Utf16ToUtf8(ui_.prompts[0].text).value_or("");
    ui_.text_reports_expected = 1;  // Save runs the script again
    ClickAndWait(dialog, "Save");  // no result: nothing asked, nothing changed
    // One report from Decrypt and one from Save. A third prompt would be Save's question, which
    // must not come up without a result to store.
    EXPECT_EQ(ui_.prompts.size(), 2u);
    EXPECT_FALSE(context_.document.Class()->Modified());

    ui_.prompts.clear();
    // Version 0 leaves no Python to run. The script is replaced by a valid one, so the error text
    // in the preview can come just from the missing version. Unlike a raising script, this case
    // shows no report.
    context_.settings.ChoosePythonVersion(0);
    TypeScript(dialog, "def vm_decryptUTF8(inBuf):\n    return [65]\n");
    ClickAndWait(dialog, "Decrypt");
    EXPECT_EQ(PreviewBox(dialog).text(), "#VEL#: error");
    EXPECT_TRUE(ui_.prompts.empty());
}

// The script runs off the window's thread: while it runs the window answers, its other buttons
// wait, and Cancel (the progress line's button, Escape or closing the window) stops the script
// and changes nothing; the window stays open.
TEST_F(DecryptDialogsTest, SingleRunCanBeCancelledAndChangesNothing) {
    // Three ways for the user to stop a run. Escape and closing would normally end a dialog;
    // during a run they have to stop the script and leave the window open.
    const struct {
        const char* name;
        std::function<void(CDlgPythonStringDecrypt&)> cancel;
    } cases[] = {
        {"CancelButton", [](CDlgPythonStringDecrypt& d) { Progress(d).cancelButton().click(); }},
        {"Escape", [](CDlgPythonStringDecrypt& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"CloseWindow", [](CDlgPythonStringDecrypt& d) { d.close(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CDlgPythonStringDecrypt dialog(context_, Utf8(secret_));
        dialog.show();
        TypeScript(dialog, kEndlessScript);
        // Both buttons are tried in turn on the same dialog, so the second pass also shows that a
        // cancelled run leaves it fit for another.
        for (const char* button : {"Decrypt", "Save"}) {
            SCOPED_TRACE(button);
            // A plain click, because ClickAndWait would wait forever on this script. The checks
            // that follow need the run to be still in progress.
            Button(dialog, button).click();
            ASSERT_TRUE(Progress(dialog).Running());
            EXPECT_TRUE(Progress(dialog).isVisible());
            EXPECT_TRUE(Progress(dialog).cancelButton().isEnabled());
            EXPECT_FALSE(Button(dialog, "Save").isEnabled());
            EXPECT_TRUE(dialog.script().isReadOnly());
            c.cancel(dialog);
            // Cancelling asks the script to stop, and the end of the run arrives later through the
            // event loop. Checking the buttons before this wait would see them still disabled.
            WaitForRun(dialog);
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_FALSE(Progress(dialog).isVisible());
            EXPECT_TRUE(Button(dialog, "Save").isEnabled());
            EXPECT_EQ(dialog.result(), 0);
        }
        EXPECT_EQ(PreviewBox(dialog).text(), "#VEL#: error");
        // No prompt at all: neither an error report for the stopped script nor Save's question.
        EXPECT_TRUE(ui_.prompts.empty()) << "a cancelled run is not an error";
        EXPECT_EQ(Utf8(secret_).Text(), u"Khoor/#zruog");
        EXPECT_FALSE(context_.document.Class()->Modified());
    }
}

TEST_F(DecryptDialogsTest, SingleRunOverItsTimeLimitIsStoppedWithAMessage) {
    CDlgPythonStringDecrypt dialog(context_, Utf8(secret_));
    // One millisecond is certain to run out, as the script has no end of its own. Reaching the
    // limit differs from a cancel by the user: the preview shows the same error text, but a
    // message tells why the run stopped.
    dialog.SetScriptTimeLimit(std::chrono::milliseconds(1));
    TypeScript(dialog, kEndlessScript);
    ui_.message_answers = {MessageAnswer::kOk};
    ClickAndWait(dialog, "Decrypt");
    EXPECT_EQ(PreviewBox(dialog).text(), "#VEL#: error");
    EXPECT_EQ(ui_.MessageTexts(),
              std::vector<std::u16string>{u"The script in the editor ran longer than 1 millisecond and was stopped."});
}

// Goes through Save Script in three steps: a plain save, a save of a script that was loaded with
// bytes that are not UTF-8, and a save to a path that can't be created.
TEST_F(DecryptDialogsTest, SaveScriptWritesTheTextAndAsksBeforeRewritingAFileThatIsNotUtf8) {
    CDlgPythonStringDecrypt dialog(context_, Utf8(secret_));
    const fs::path saved = folder_.path() / "saved.py";
    TypeScript(dialog, "def vm_decryptUTF8(inBuf):\n\treturn [65]\n");
    ui_.file_answers = {saved.u16string()};
    Button(dialog, "Save Script").click();
    // The file holds the editor's text as typed, with the tab and the final newline kept.
    EXPECT_EQ(test::ReadText(saved), "def vm_decryptUTF8(inBuf):\n\treturn [65]\n");
    ASSERT_EQ(ui_.prompts.size(), 1u);
    EXPECT_EQ(ui_.prompts[0].file_options.default_extension, u"py");
    EXPECT_TRUE(ui_.prompts[0].file_options.confirm_overwrite);
    EXPECT_EQ(ui_.prompts[0].file_options.filters[0].name, u"Python .py files");

    // Latin-1 bytes in a comment: the editor cannot show them as they are.
    const std::string latin1 = "# caf\xE9\ndef vm_decryptUTF8(inBuf):\n    return [65]\n";
    ui_.prompts.clear();
    // One answer for the Load Script chooser and one for each of the two saves after it. Both
    // saves aim at the file written above, so a wrong write after No would show in its text.
    ui_.file_answers = {ScriptFile("latin1.py", latin1), saved.u16string(), saved.u16string()};
    ui_.message_answers = {MessageAnswer::kNo, MessageAnswer::kYes};
    Button(dialog, "Load Script").click();
    Button(dialog, "Save Script").click();
    EXPECT_EQ(test::ReadText(saved), "def vm_decryptUTF8(inBuf):\n\treturn [65]\n") << "No keeps the file";
    // The load chooser, the save chooser and then the question, in that order. The question
    // therefore comes after a target was picked and before anything is written.
    ASSERT_EQ(ui_.prompts.size(), 3u);
    EXPECT_EQ(ui_.prompts[2].kind, Prompt::kMessage);
    EXPECT_EQ(ui_.prompts[2].buttons, MessageButtons::kYesNo);
    Button(dialog, "Save Script").click();
    // The byte E9 alone is not valid UTF-8, so the editor holds the replacement character U+FFFD
    // in its place. Saving writes that character as EF BF BD, and the original byte is gone, which
    // is what the question warns about.
    EXPECT_EQ(test::ReadText(saved), "# caf\xEF\xBF\xBD\ndef vm_decryptUTF8(inBuf):\n    return [65]\n");

    ui_.prompts.clear();
    // The parent folders do not exist, so the file can't be opened for writing. The text still
    // stems from the Latin-1 file, so the Yes/No question comes first and the error message is the
    // third prompt, after the chooser.
    ui_.file_answers = {(folder_.path() / "no" / "such" / "folder.py").u16string()};
    ui_.message_answers = {MessageAnswer::kYes, MessageAnswer::kOk};
    Button(dialog, "Save Script").click();
    ASSERT_EQ(ui_.prompts.size(), 3u);
    EXPECT_EQ(ui_.prompts[2].text, u"Can't create output file.");
}

// --- The multi decrypter and its preview ----------------------------------------------------------

TEST_F(DecryptDialogsTest, MultiListsTheUtf8ConstantsAndNeedsAScript) {
    CDlgPythonMultiDecrypt dialog(context_);
    EXPECT_EQ(dialog.windowTitle(), "Python multi-string decrypter");
    const auto& indexes = dialog.rows().indexes();
    std::size_t utf8_count = 0;
    // Counts the Utf8 entries straight from the pool, starting at 1 because index 0 holds no
    // constant. The list must have one row for each of them, and the rows of other kinds of
    // constant are left out.
    for (std::size_t i = 1; i < Pool().size(); ++i) utf8_count += Utf8At(Pool(), i) != nullptr;
    EXPECT_EQ(indexes.size(), utf8_count);
    const int secret_row = dialog.rows().RowOf(secret_);
    ASSERT_GE(secret_row, 0);
    EXPECT_EQ(dialog.rows().index(secret_row, 0).data().toString(), QString::number(secret_));
    EXPECT_EQ(dialog.rows().index(secret_row, 1).data().toString(), "Khoor/#zruog");
    EXPECT_EQ(dialog.rows().index(secret_row, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(dialog.rows().headerData(0, Qt::Horizontal).toString(), "Index");
    EXPECT_EQ(dialog.rows().headerData(1, Qt::Horizontal).toString(), "Input string");
    EXPECT_EQ(dialog.rows().headerData(2, Qt::Horizontal).toString(), "Output string");

    // Without a script both buttons answer with a message and start no run, so plain clicks are
    // enough here.
    ui_.message_answers = {MessageAnswer::kOk, MessageAnswer::kOk};
    Button(dialog, "Decrypt").click();
    Button(dialog, "Save").click();
    ASSERT_EQ(ui_.prompts.size(), 2u);
    EXPECT_EQ(ui_.prompts[0].text, u"Load python script first.");
    EXPECT_EQ(ui_.prompts[1].text, u"Load python script first.");

    // Loading, then cancelling a second load, unloads the script.
    ui_.file_answers = {kExampleScript.u16string(), std::nullopt};
    Button(dialog, "Load Script").click();
    EXPECT_EQ(ui_.prompts.back().file_options.initial_directory, context_.programDirectory + u"scripts/");
    EXPECT_TRUE(dialog.ScriptLoaded());
    // The check box mirrors ScriptLoaded(), so both are checked after each load.
    EXPECT_TRUE(dialog.findChild<QCheckBox*>()->isChecked());
    Button(dialog, "Load Script").click();
    EXPECT_FALSE(dialog.ScriptLoaded());
    EXPECT_FALSE(dialog.findChild<QCheckBox*>()->isChecked());

    // Nothing ticked: Decrypt does nothing.
    ui_.file_answers = {kExampleScript.u16string()};
    Button(dialog, "Load Script").click();
    // Drops the chooser's prompt, so that an empty list afterwards means Decrypt itself asked
    // nothing.
    ui_.prompts.clear();
    ClickAndWait(dialog, "Decrypt");
    EXPECT_TRUE(ui_.prompts.empty());
    for (int row = 0; row < dialog.rows().rowCount(); ++row) {
        EXPECT_TRUE(dialog.rows().index(row, 2).data().toString().isEmpty());
    }
}

TEST_F(DecryptDialogsTest, MultiFailingRowAsksAndNoInSaveKeepsTheWindow) {
    CDlgPythonMultiDecrypt dialog(context_);
    // The script fails on " bad" and appends 33, an exclamation mark, to other input. One ticked
    // row thus fails and the other gives "Khoor/#zruog!" in the same run.
    ui_.file_answers = {ScriptFile("picky.py",
                                   "def vm_decryptUTF8(inBuf):\n"
                                   "    if bytes(inBuf[:-1]) == b' bad':\n"
                                   "        raise ValueError('not this one')\n"
                                   "    return list(inBuf[:-1]) + [33]\n")};
    Button(dialog, "Load Script").click();
    dialog.rows().SetChecked(dialog.rows().RowOf(bad_), true);
    dialog.rows().SetChecked(dialog.rows().RowOf(secret_), true);
    ui_.prompts.clear();
    // Yes belongs to the Decrypt run and lets it go on past the failing row. No belongs to the
    // Save run and ends it.
    ui_.message_answers = {MessageAnswer::kYes, MessageAnswer::kNo};
    ui_.text_reports_expected = 2;  // the failing row's report on Decrypt and again on Save
    ClickAndWait(dialog, "Decrypt");
    const int secret_row = dialog.rows().RowOf(secret_);
    // The good row has its output although the other one failed, since the answer was Yes.
    EXPECT_EQ(dialog.rows().index(secret_row, 2).data().toString(), "Khoor/#zruog!");
    ASSERT_EQ(ui_.prompts[0].kind, Prompt::kTextReport);
    EXPECT_EQ(ui_.prompts[0].text.rfind(u"The script picky.py failed:\nValueError: not this one\n", 0), 0u)
        << Utf16ToUtf8(ui_.prompts[0].text).value_or("");
    // The failing row brings up two prompts, a report and then a question. Just the messages are
    // collected here, to show that the question was asked once and not for the good row too.
    std::vector<std::u16string> questions;
    for (const Prompt& prompt : ui_.prompts) {
        if (prompt.kind == Prompt::kMessage) questions.push_back(prompt.caption + u"|" + prompt.text);
    }
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], u"Error|Python error detected. Do you want to continue ?");

    ClickAndWait(dialog, "Save");  // No: the run stops, no preview, nothing stored
    const auto kinds = ui_.PromptKinds();
    // The preview would be recorded as a dialog prompt. None may appear, because No ends Save
    // before its preview.
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), Prompt::kDialog), 0);
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(Utf8(secret_).Text(), u"Khoor/#zruog");
    EXPECT_FALSE(context_.document.Class()->Modified());
}

TEST_F(DecryptDialogsTest, PreviewCancelKeepsTheMultiWindowAndPreviewSaveStores) {
    CDlgPythonMultiDecrypt dialog(context_);
    dialog.show();
    ui_.file_answers = {kExampleScript.u16string()};
    Button(dialog, "Load Script").click();
    const int secret_row = dialog.rows().RowOf(secret_);
    dialog.rows().SetChecked(secret_row, true);
    ClickAndWait(dialog, "Decrypt");
    ASSERT_EQ(dialog.rows().index(secret_row, 2).data().toString(), "Hello, world");

    QStringList preview_rows;
    bool multi_visible = false;
    // Runs while the preview is open and notes what can't be seen after it has closed: its rows
    // and whether the multi window is visible behind it. Both drivers below share it, so it clears
    // the rows from the earlier visit first.
    const auto look = [&](ModalDialog handle) {
        auto& preview = dynamic_cast<CDlgPythonMultiPreview&>(DialogOf(handle));
        multi_visible = dialog.isVisible();
        preview_rows.clear();
        for (int row = 0; row < preview.rows().rowCount(); ++row) {
            preview_rows << preview.rows().index(row, 1).data().toString() + "|" +
                                preview.rows().index(row, 2).data().toString();
        }
        EXPECT_EQ(preview.windowTitle(), "Python multi-decrypter preview");
        // The preview has the same buttons as the multi window, but it shows finished results, so
        // loading and decrypting are off and its rows can't be ticked.
        EXPECT_FALSE(Button(preview, "Load Script").isEnabled());
        EXPECT_FALSE(Button(preview, "Decrypt").isEnabled());
        EXPECT_FALSE(preview.rows().flags(preview.rows().index(0, 0)) & Qt::ItemIsUserCheckable);
        // A lambda with a deduced return type would return a copy of the dialog, and Qt widgets
        // can't be copied. The reference wrapper passes the dialog itself on to the driver.
        return std::ref(preview);
    };
    // Plays the user in the modal preview. The value it returns stands for the dialog's result,
    // which tells the multi window whether to store.
    ui_.dialog_drivers.push_back([&](ModalDialog handle) {
        auto& preview = look(handle).get();
        Button(preview, "Cancel").click();
        return preview.result();
    });
    ClickAndWait(dialog, "Save");
    EXPECT_EQ(preview_rows, QStringList{"Khoor/#zruog|Hello, world"});
    EXPECT_TRUE(multi_visible) << "the multi window stays shown under its preview";
    // A cancelled preview leads back to the multi window with its script, ticks and outputs as
    // they were, so the same Save can be repeated below without setting anything up again.
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_TRUE(dialog.ScriptLoaded());
    EXPECT_EQ(dialog.rows().CheckedIndexes(), std::vector<std::uint16_t>{secret_});
    EXPECT_EQ(dialog.rows().index(secret_row, 2).data().toString(), "Hello, world");
    EXPECT_EQ(Utf8(secret_).Text(), u"Khoor/#zruog");
    EXPECT_FALSE(context_.document.Class()->Modified());

    ui_.dialog_drivers.push_back([&](ModalDialog handle) {
        auto& preview = look(handle).get();
        Button(preview, "Save").click();
        return preview.result();
    });
    ClickAndWait(dialog, "Save");
    EXPECT_EQ(dialog.result(), 1);
    EXPECT_EQ(Utf8At(Pool(), secret_)->Text(), u"Hello, world");
    EXPECT_TRUE(context_.document.Class()->Modified());
}

TEST_F(DecryptDialogsTest, MultiSaveRefusesAResultThatKeepsTheZeroByteBeforeItsPreview) {
    CDlgPythonMultiDecrypt dialog(context_);
    ui_.file_answers = {ScriptFile("keep.py", "def vm_decryptUTF8(inBuf):\n    return list(inBuf)\n")};
    Button(dialog, "Load Script").click();
    dialog.rows().SetChecked(dialog.rows().RowOf(secret_), true);
    ui_.message_answers = {MessageAnswer::kOk};
    ClickAndWait(dialog, "Save");  // no dialog driver: a preview would fail the test
    ASSERT_EQ(ui_.prompts.size(), 2u);  // the file chooser, then the refusal
    EXPECT_EQ(ui_.prompts[1].caption, u"Error");
    // With several rows in one run, the message has to name the constant by its index. Position 12
    // is again the place right after the twelve characters of the string.
    EXPECT_TRUE(ui_.prompts[1].text.starts_with(u"The decrypted string of constant " +
                                                 AsciiToUtf16(std::to_string(secret_)) +
                                                 u" holds a zero byte at position 12,"))
        << Utf16ToUtf8(ui_.prompts[1].text).value_or("");
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(Utf8(secret_).Text(), u"Khoor/#zruog");
    EXPECT_FALSE(context_.document.Class()->Modified());
}

// The filter narrows the rows shown by index or text, in any case; Select all and Select none
// tick and clear the rows shown and leave the hidden ones as they are.
TEST_F(DecryptDialogsTest, MultiFilterAndSelectButtonsWorkOnTheShownRows) {
    CDlgPythonMultiDecrypt dialog(context_);
    auto& filter = *dialog.findChild<QLineEdit*>();
    // rows() is the full list and shownRows() the filtered view of it. The full count is noted
    // before a filter is set, to compare with later.
    const int all = dialog.rows().rowCount();
    const struct {
        QString text;
        std::vector<std::uint16_t> shown;  // empty: every row
    } cases[] = {
        {"", {}},
        {"khoor", {secret_}},
        {"KHOOR/#", {secret_}},
        {" bad", {bad_}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        filter.setText(c.text);
        // An empty filter hides nothing, so the count is compared and the index by index check is
        // skipped.
        if (c.shown.empty()) {
            EXPECT_EQ(dialog.shownRows().rowCount(), all);
            continue;
        }
        std::vector<std::uint16_t> shown;
        for (int row = 0; row < dialog.shownRows().rowCount(); ++row) {
            shown.push_back(static_cast<std::uint16_t>(dialog.shownRows().index(row, 0).data().toInt()));
        }
        EXPECT_EQ(shown, c.shown);
    }
    // By index: the rows whose index holds the digits, among them the secret's.
    filter.setText(QString::number(secret_));
    EXPECT_GE(dialog.shownRows().rowCount(), 1);
    EXPECT_LT(dialog.shownRows().rowCount(), all);

    filter.setText("khoor");
    // Ticks the " bad" row while the filter hides it. Select all then adds the one shown row, and
    // both end up ticked.
    dialog.rows().SetChecked(dialog.rows().RowOf(bad_), true);
    Button(dialog, "Select all").click();
    // The indexes come in ascending order, and which of the two is smaller depends on how javac
    // laid out the pool; hence min and max.
    EXPECT_EQ(dialog.rows().CheckedIndexes(), (std::vector<std::uint16_t>{std::min(secret_, bad_), std::max(secret_, bad_)}));
    filter.clear();
    Button(dialog, "Select all").click();
    EXPECT_EQ(dialog.rows().CheckedIndexes().size(), static_cast<std::size_t>(all));
    filter.setText(" bad");
    Button(dialog, "Select none").click();
    // Select none under the " bad" filter clears that single row, so one tick fewer than the full
    // count is left.
    EXPECT_EQ(dialog.rows().CheckedIndexes().size(), static_cast<std::size_t>(all - 1));
    filter.clear();
    Button(dialog, "Select none").click();
    EXPECT_TRUE(dialog.rows().CheckedIndexes().empty());
}

// Cancel in the middle of Save's run: no preview, no question, nothing stored, the window, its
// ticks and its script stay; the next run works.
TEST_F(DecryptDialogsTest, MultiRunCanBeCancelledAndChangesNothing) {
    CDlgPythonMultiDecrypt dialog(context_);
    dialog.show();
    // The first file is the endless script for the run to be cancelled, the second a working one
    // that replaces it further down.
    ui_.file_answers = {ScriptFile("endless.py", kEndlessScript), kExampleScript.u16string()};
    Button(dialog, "Load Script").click();
    dialog.rows().SetChecked(dialog.rows().RowOf(bad_), true);
    dialog.rows().SetChecked(dialog.rows().RowOf(secret_), true);
    Button(dialog, "Save").click();
    ASSERT_TRUE(Progress(dialog).Running());
    EXPECT_FALSE(Button(dialog, "Decrypt").isEnabled());
    EXPECT_FALSE(Button(dialog, "Select all").isEnabled());
    QTest::keyClick(&dialog, Qt::Key_Escape);
    WaitForRun(dialog);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 0);
    // The chooser from Load Script is the one prompt on record, so the cancelled Save brought up
    // no report, no question and no preview.
    EXPECT_EQ(ui_.PromptKinds(), std::vector<Prompt::Kind>{Prompt::kOpenFile});
    EXPECT_TRUE(dialog.ScriptLoaded());
    EXPECT_EQ(dialog.rows().CheckedIndexes().size(), 2u);
    EXPECT_EQ(Utf8(secret_).Text(), u"Khoor/#zruog");
    EXPECT_FALSE(context_.document.Class()->Modified());

    // The ticks survived the cancel, so loading the other script is enough for the next run to
    // fill in the secret's row.
    Button(dialog, "Load Script").click();
    ClickAndWait(dialog, "Decrypt");
    EXPECT_EQ(dialog.rows().index(dialog.rows().RowOf(secret_), 2).data().toString(), "Hello, world");
}

TEST_F(DecryptDialogsTest, MultiSaveWithNothingTickedStoresNothing) {
    CDlgPythonMultiDecrypt dialog(context_);
    ui_.file_answers = {kExampleScript.u16string()};
    Button(dialog, "Load Script").click();
    // Starts at -1 to tell a preview that opened with no rows, which sets 0, from one that did not
    // open at all.
    int preview_rows = -1;
    ui_.dialog_drivers.push_back([&](ModalDialog handle) {
        auto& preview = dynamic_cast<CDlgPythonMultiPreview&>(DialogOf(handle));
        preview_rows = preview.rows().rowCount();
        Button(preview, "Save").click();
        return preview.result();
    });
    ClickAndWait(dialog, "Save");
    EXPECT_EQ(preview_rows, 0);
    // Saving the empty preview still closes the window as accepted, but the class does not count
    // as modified.
    EXPECT_EQ(dialog.result(), 1);
    EXPECT_FALSE(context_.document.Class()->Modified());
}

// The multi decrypter closes right after its preview: the page that opened it has the keyboard
// again.
TEST_F(DecryptDialogsTest, AfterTheMultiDecryptersSaveThePageHasTheKeyboardAgain) {
    ConstantPoolPage page(context_, nullptr);
    page.resize(900, 600);
    page.show();
    page.Refresh();
    page.activateWindow();
    // The list needs the focus before the command runs, or getting it back at the end would prove
    // nothing. Activation is handled through events, so they are processed before the check.
    page.list()->setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(page.list()->hasFocus());
    // Shows and activates a dialog as a user would see it, so that the keyboard can move away from
    // the page and has to be given back.
    const auto shown = [](QWidget& window) {
        window.show();
        window.activateWindow();
        QCoreApplication::processEvents();
    };
    ui_.file_answers = {kExampleScript.u16string()};
    ui_.dialog_drivers.push_back([&](ModalDialog handle) {
        auto& dialog = dynamic_cast<CDlgPythonMultiDecrypt&>(DialogOf(handle));
        shown(dialog);
        Button(dialog, "Load Script").click();
        dialog.rows().SetChecked(dialog.rows().RowOf(secret_), true);
        // The preview's driver is queued from inside the multi window's driver, before the Save
        // click that opens the preview. The two dialogs are nested the same way: this one ends
        // while the outer driver is still waiting on its Save.
        ui_.dialog_drivers.push_back([&](ModalDialog preview_handle) {
            auto& preview = DialogOf(preview_handle);
            shown(preview);
            Button(preview, "Save").click();
            QCoreApplication::processEvents();
            return preview.result();
        });
        ClickAndWait(dialog, "Save");
        QCoreApplication::processEvents();
        return dialog.result();
    });
    page.RunCommand(command::kCpRunPythonScriptOnAll);
    QCoreApplication::processEvents();
    EXPECT_EQ(Utf8At(Pool(), secret_)->Text(), u"Hello, world");
    // On failure the message names the class of the widget that has the focus instead, or
    // "nothing" if there is none.
    EXPECT_TRUE(page.list()->hasFocus()) << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
}

// From the Constant Pool page: the String constant is decrypted through its Utf8 constant, the
// page shows the new text, and the saved class prints the decrypted greeting in the real JVM.
TEST_F(DecryptDialogsTest, FromThePageOnAStringTheSavedClassRunsDecrypted) {
    ConstantPoolPage page(context_, nullptr);
    page.resize(900, 600);
    page.show();
    page.Refresh();
    std::uint16_t string_index = 0;
    // A String constant holds no text itself, just the index of its Utf8 constant. The loop looks
    // for the String that points to secret_.
    for (std::size_t i = 1; i < Pool().size(); ++i) {
        const auto* string = ConstantAs<CONSTANT_U16_info>(Pool(), i, kTagString);
        if (string && string->Value() == secret_) string_index = static_cast<std::uint16_t>(i);
    }
    ASSERT_NE(string_index, 0);
    const QAbstractItemModel& rows = *page.list()->model();
    int row = -1;
    for (int r = 0; r < rows.rowCount(); ++r) {
        // The row is found by its text, which starts with the decimal index padded to four digits:
        // index 23 gives "0023: ".
        if (rows.index(r, 0).data().toString().startsWith(QString("%1: ").arg(string_index, 4, 10, QChar('0')))) row = r;
    }
    ASSERT_GE(row, 0);
    page.list()->SelectRow(row);
    ASSERT_EQ(page.SelectedIndex(), string_index);

    QSignalSpy changed(&page, &ClassPage::classChanged);
    ui_.file_answers = {kExampleScript.u16string()};
    ui_.message_answers = {MessageAnswer::kYes};
    // Although the command was run on a String, the dialog must show the text of the Utf8 constant
    // behind it. Save is clicked without Decrypt before it, as it does its own run.
    ui_.dialog_drivers.push_back([&](ModalDialog handle) {
        auto& dialog = dynamic_cast<CDlgPythonStringDecrypt&>(DialogOf(handle));
        EXPECT_EQ(InputBox(dialog).text(), "Khoor/#zruog");
        Button(dialog, "Load Script").click();
        ClickAndWait(dialog, "Save");
        return dialog.result();
    });
    page.RunCommand(command::kCpRunPythonScript);
    // One Save makes one change signal, sent by the time the command returns.
    EXPECT_EQ(changed.size(), 1);
    EXPECT_TRUE(page.list()->hasFocus());
    bool shown = false;
    for (int r = 0; r < rows.rowCount(); ++r) shown |= rows.index(r, 0).data().toString().endsWith(": Hello, world");
    EXPECT_TRUE(shown);

    ASSERT_TRUE(context_.document.Class()->Save(class_path_.u16string()));
    // The class was saved over the copy in the test's folder, so the JVM loads the changed file.
    // The JVM accepting it shows that the class is still well formed, and the unchanged " bad"
    // shows that just one constant was touched.
    auto java = test::RunCommand({*test::JdkTool("java"), "-cp", folder_.path().string(), "Secret"});
    EXPECT_EQ(java.exit_code, 0) << java.output;
    EXPECT_EQ(java.output, "Hello, world bad\n");
}

// Each Save of a decrypter is one command named after what it decrypted: undo gives the class's
// bytes from before it and redo those after it; a Save the user declines leaves no command.
TEST_F(DecryptDialogsTest, SaveIsOneCommandThatUndoAndRedoTakeBackByteForByte) {
    // Builds the index as the command names show it: four uppercase hex digits, so 26 becomes
    // "001A".
    const auto hex = [](std::uint16_t index) { return ToU16(QString("%1").arg(index, 4, 16, QChar('0')).toUpper()); };
    // Drops the closing zero and appends an exclamation mark. The result is one byte longer than
    // the input, so undo has to restore the length of the constant as well as its text.
    const std::string exclaim = "def vm_decryptUTF8(inBuf):\n    return list(inBuf[:-1]) + [33]\n";
    // Ticks `indexes` in the multi decrypter and answers its preview with `button`.
    const auto multi = [&](std::vector<std::uint16_t> indexes, const char* button) {
        CDlgPythonMultiDecrypt dialog(context_);
        ui_.file_answers = {ScriptFile("exclaim.py", exclaim)};
        Button(dialog, "Load Script").click();
        for (std::uint16_t index : indexes) dialog.rows().SetChecked(dialog.rows().RowOf(index), true);
        // Queued before Save opens the preview. The button's name is captured by value, so the
        // driver does not depend on the parameter of the enclosing call.
        ui_.dialog_drivers.push_back([button](ModalDialog handle) {
            auto& preview = dynamic_cast<CDlgPythonMultiPreview&>(DialogOf(handle));
            Button(preview, button).click();
            return preview.result();
        });
        ClickAndWait(dialog, "Save");
    };
    // The single decrypter asks a Yes/No question where the multi one opens a preview, so it takes
    // an answer in place of a button.
    const auto single = [&](MessageAnswer answer) {
        CDlgPythonStringDecrypt dialog(context_, Utf8(secret_));
        TypeScript(dialog, QString::fromStdString(exclaim));
        ui_.message_answers = {answer};
        ClickAndWait(dialog, "Save");
    };
    const struct {
        const char* name;
        std::function<void()> save;
        std::u16string undo_name;  // empty: no command
        // Texts expected after the save. Listing a constant that was not ticked, such as " bad" in
        // the first case, checks that it was left alone.
        std::vector<std::pair<std::uint16_t, std::u16string>> stored;
    } cases[] = {
        {"single", [&] { single(MessageAnswer::kYes); }, u"Decrypt string " + hex(secret_),
         {{secret_, u"Khoor/#zruog!"}, {bad_, u" bad"}}},
        {"single declined", [&] { single(MessageAnswer::kNo); }, u"", {{secret_, u"Khoor/#zruog"}}},
        {"multi", [&] { multi({secret_, bad_}, "Save"); }, u"Decrypt 2 strings",
         {{secret_, u"Khoor/#zruog!"}, {bad_, u" bad!"}}},
        {"multi of one", [&] { multi({bad_}, "Save"); }, u"Decrypt string " + hex(bad_),
         {{secret_, u"Khoor/#zruog"}, {bad_, u" bad!"}}},
        {"multi preview cancelled", [&] { multi({secret_, bad_}, "Cancel"); }, u"", {{secret_, u"Khoor/#zruog"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a freshly loaded class, so the command list is empty, the class is
        // unmodified and the expected texts do not build on the previous case.
        context_.document.Reset(std::make_unique<CClassFile>(context_.logger.get()));
        ASSERT_TRUE(context_.document.Class()->Load(class_path_.u16string()));
        // A snapshot of the whole class as bytes. Comparing these finds changes that a look at the
        // two strings would miss, such as a constant added to the pool.
        const auto before = context_.document.Class()->Serialize();
        ASSERT_TRUE(before);
        c.save();
        for (const auto& [index, text] : c.stored) EXPECT_EQ(Utf8(index).Text(), text) << index;
        if (c.undo_name.empty()) {
            // Declining must leave no command behind, since an empty one would give the user an
            // undo step that does nothing.
            EXPECT_TRUE(context_.document.CommandNames().empty());
            EXPECT_EQ(context_.document.Class()->Serialize(), before);
            continue;
        }
        // The list holds a single name even when two strings were stored, so one undo takes both
        // back together.
        EXPECT_EQ(context_.document.CommandNames(), std::vector<std::u16string>{c.undo_name});
        EXPECT_EQ(context_.document.UndoName(), c.undo_name);
        const auto after = context_.document.Class()->Serialize();
        ASSERT_TRUE(context_.document.Undo());
        EXPECT_EQ(context_.document.Class()->Serialize(), before);
        // Undoing the one command leads back to the state as loaded, so the class no longer counts
        // as modified; redo makes it modified again.
        EXPECT_FALSE(context_.document.Class()->Modified());
        ASSERT_TRUE(context_.document.Redo());
        EXPECT_EQ(context_.document.Class()->Serialize(), after);
        EXPECT_TRUE(context_.document.Class()->Modified());
    }
}

}  // namespace
}  // namespace vel
