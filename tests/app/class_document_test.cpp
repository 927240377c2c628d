/*
 * Opens, edits and saves a real compiled class through the application's document functions, with
 * scripted answers in place of dialogs. A test queues its answers in ui_, calls the function, then
 * compares the outcome, the recorded prompts, the bytes on disk and the state of the open class.
 * The open document and the recent files live in context_, so steps within one test build on each
 * other. Answers must be queued before the call that asks for them.
 */
#include "app/class_document.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/text_convert.h"
#include "java_build.h"
#include "scripted_context.h"
#include "scripted_interaction.h"

namespace vel {
namespace {

namespace fs = std::filesystem;

// Goes through UTF-8, so it suits paths whose bytes are valid UTF-8; the test with an odd file
// name passes the fs::path itself instead.
std::u16string U16(const fs::path& path) { return Utf8ToUtf16(path.string()); }

// The title names the word size of the build: "(x64)" on a 64-bit build, as this one is.
const std::u16string kProductTitle = sizeof(void*) == 8 ? u"Vellmora - v1.6 (c472) (x64)" : u"Vellmora - v1.6 (c472) (x86)";

// Gives each test its own folder with a fresh Sample.class, a scripted user and a context built on
// both. The compiled original is shared by the suite and is only copied from, so a test may
// overwrite, rename or delete its sample freely.
class ClassDocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        VEL_REQUIRE_JDK();
        // javac once for the suite; each test works on its own copy.
        static test::TempDir compiled;
        // A static local is initialised once, so a failed compile is remembered too and fails the
        // later tests with the same error text.
        static test::JavaBuild build =
            test::CompileJava(compiled.path(), {{"Sample.java", "public class Sample { int x; }"}}, {});
        ASSERT_TRUE(build.ok) << build.error;
        sample_ = temp_.path() / "Sample.class";
        fs::copy_file(build.classes.at(0), sample_);
    }

    // Opens the sample and changes it, as an edit would.
    void OpenAndEdit() {
        ASSERT_EQ(OpenClassFile(context_, nullptr, U16(sample_)), OpenOutcome::kLoaded);
        // Minor version 7 is the marker for an edit. The field is big-endian in bytes 4 and 5 of a
        // class file, so byte 5 reads 7 once the edit was written and 0 while the file still has
        // what javac wrote.
        context_.document.Class()->SetMinorVersion(7);
        context_.document.Class()->SetModified();
    }


    test::TempDir temp_;
    test::ScriptedInteraction ui_;
    // The initialiser uses temp_ and ui_, so this member must stay declared after both: members
    // are constructed in declaration order.
    AppContext context_ = test::ScriptedContext(U16(temp_.path()) + u"/", ui_);
    fs::path sample_;
};

// Covers the three forms of the title: the product alone with no class open, then with the file
// name, and with the modified mark for as long as the flag is set.
TEST_F(ClassDocumentTest, TitleNamesTheFileAndItsModifiedState) {
    EXPECT_EQ(MainWindowTitle(context_), kProductTitle);
    OpenAndEdit();
    EXPECT_EQ(MainWindowTitle(context_), kProductTitle + u" - " + U16(sample_) + u" - *modified");
    context_.document.Class()->SetModified(false);
    EXPECT_EQ(MainWindowTitle(context_), kProductTitle + u" - " + U16(sample_));
}

TEST_F(ClassDocumentTest, SaveNames) {
    struct Case {
        const char* chosen;        // relative to the temporary folder
        bool existing_final;       // a file of the final name is there before
        MessageAnswer replace;     // answer to the question about it (when asked)
        const char* written;       // the file written, or "" for none
        SaveOutcome outcome;
    };
    // ".class" is added when the last path component has no extension: "plain" becomes
    // "plain.class", while "named.txt" stays. The dot in "dir.d" belongs to the folder and does
    // not count, so "dir.d/noext" still gets the suffix. Brackets, ampersands and angle brackets
    // must come through literally.
    const Case cases[] = {
        {"plain", false, MessageAnswer::kNo, "plain.class", SaveOutcome::kSaved},
        {"named.txt", false, MessageAnswer::kNo, "named.txt", SaveOutcome::kSaved},
        {"dir.d/noext", false, MessageAnswer::kNo, "dir.d/noext.class", SaveOutcome::kSaved},
        {"odd [*] & <b>x", false, MessageAnswer::kNo, "odd [*] & <b>x.class", SaveOutcome::kSaved},
        {"kept", true, MessageAnswer::kNo, "", SaveOutcome::kCancelled},
        {"replaced", true, MessageAnswer::kYes, "replaced.class", SaveOutcome::kSaved},
    };
    OpenAndEdit();
    fs::create_directories(temp_.path() / "dir.d");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        // Cleared per case so that MessageTexts() below shows the questions of this case alone.
        ui_.prompts.clear();
        const fs::path chosen = temp_.path() / c.chosen;
        // The name after the suffix is added. For "named.txt" it is not the name written, which
        // does no harm because that row neither creates nor reads it.
        const fs::path final_name = fs::path(chosen.string() + ".class");
        if (c.existing_final) std::ofstream(final_name) << "old";
        // A successful save in the case before cleared the flag, and the checks below need it set
        // at the start.
        context_.document.Class()->SetModified();
        ui_.file_answers = {U16(chosen)};
        ui_.message_answers = {c.replace};
        EXPECT_EQ(SaveClassFileAs(context_, nullptr), c.outcome);
        if (c.existing_final) {
            ASSERT_EQ(ui_.MessageTexts().size(), 1u);
            EXPECT_EQ(ui_.MessageTexts()[0], U16(final_name) + u" already exists.\nDo you want to replace it ?");
        } else {
            EXPECT_TRUE(ui_.MessageTexts().empty());
            // The answer queued for the replace question was not needed in this case, so it is
            // taken out.
            ui_.message_answers.clear();
        }
        if (*c.written) {
            const fs::path written = temp_.path() / c.written;
            EXPECT_EQ(test::ReadBytes(written)[5], 7u);  // the edited minor version, bytes 4-5
            EXPECT_EQ(context_.document.Class()->FileName(), U16(written));
            EXPECT_FALSE(context_.document.Class()->Modified());
        } else {
            // Declining the replacement must leave the old file's bytes alone and keep the class
            // marked modified, since its edit is still unsaved.
            EXPECT_EQ(test::ReadBytes(final_name), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
            EXPECT_TRUE(context_.document.Class()->Modified());
        }
    }
    // The chooser asks about overwriting the name it returns; our own question covers the other.
    EXPECT_TRUE(ui_.prompts.at(0).file_options.confirm_overwrite);
}

TEST_F(ClassDocumentTest, FailedSaveKeepsTheClassAndSaysSo) {
    OpenAndEdit();
    // A regular file used as a parent folder makes the write fail with "Not a directory", whatever
    // the rights of the user running the test.
    const fs::path blocker = temp_.path() / "not-a-folder";
    std::ofstream(blocker) << "x";
    ui_.file_answers = {U16(blocker / "A.class")};
    ui_.message_answers = {MessageAnswer::kOk};
    EXPECT_EQ(SaveClassFileAs(context_, nullptr), SaveOutcome::kFailed);
    EXPECT_EQ(ui_.MessageTexts(), std::vector<std::u16string>{u"Error during file saving: " + U16(blocker / "A.class") +
                                                              u"\nNot a directory."});
    // The failed save must not take over the new name or clear the flag; otherwise a later save
    // would go to the wrong place or the edit would look stored.
    EXPECT_TRUE(context_.document.Class()->Modified());
    EXPECT_EQ(context_.document.Class()->MinorVersion(), 7);
    EXPECT_EQ(context_.document.Class()->FileName(), U16(sample_));
}

// A class file its owner made read-only is refused as the command line refuses it, with the reason;
// the file and its mode stay, for root as well.
TEST_F(ClassDocumentTest, AReadOnlyFileIsRefusedAndKeepsItsMode) {
    OpenAndEdit();
    const fs::path read_only = temp_.path() / "ReadOnly.class";
    std::ofstream(read_only) << "old";
    constexpr auto kMode = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    fs::permissions(read_only, kMode);
    ui_.file_answers = {U16(read_only)};
    ui_.message_answers = {MessageAnswer::kOk};
    // Root may write to a file of mode 0444, so for root the refusal has to come from looking at
    // the mode and not from a failing open.
    EXPECT_EQ(SaveClassFileAs(context_, nullptr), SaveOutcome::kFailed);
    // The chosen name already ends in ".class", so no second replace question appears and the
    // error is the single message.
    EXPECT_EQ(ui_.MessageTexts(),
              std::vector<std::u16string>{u"Error during file saving: " + U16(read_only) + u"\nFile is read-only."});
    EXPECT_EQ(test::ReadBytes(read_only), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(fs::status(read_only).permissions() & fs::perms::all, kMode);
    EXPECT_TRUE(context_.document.Class()->Modified());
    EXPECT_EQ(context_.document.Class()->FileName(), U16(sample_));
}

// AskSaveChanges returns whether the caller may go on. No goes on and drops the edit, Cancel
// stops, and Yes goes on only if the save succeeded, so a failed save cannot lose the changes.
TEST_F(ClassDocumentTest, SaveQuestionAnswers) {
    struct Case {
        const char* name;
        MessageAnswer answer;
        bool writable;  // false: the file the class came from has become a folder
        bool go_on;
        bool written;
    };
    const Case cases[] = {
        {"no", MessageAnswer::kNo, true, true, false},
        {"cancel", MessageAnswer::kCancel, true, false, false},
        {"yes, saved in place", MessageAnswer::kYes, true, true, true},
        {"yes, save failed", MessageAnswer::kYes, false, false, false},
    };
    const auto original = test::ReadBytes(sample_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the original bytes back before loading, because a case answered with Yes writes the
        // edit into this same file. remove_all also copes with the path being a folder.
        fs::remove_all(sample_);
        test::WriteBytes(sample_, original);
        OpenAndEdit();
        if (!c.writable) {
            // The swap comes after the load: the class must open normally first, and then saving
            // to its own path fails because a folder is there.
            fs::remove(sample_);
            fs::create_directory(sample_);
        }
        ui_.prompts.clear();
        ui_.message_answers = {c.answer};
        if (!c.writable) ui_.message_answers.push_back(MessageAnswer::kOk);  // the save's error box
        EXPECT_EQ(AskSaveChanges(context_, nullptr), c.go_on);
        EXPECT_EQ(context_.document.Class()->Modified(), !c.written);
        // Yes saves where the class came from: no chooser.
        for (const auto& prompt : ui_.prompts) EXPECT_EQ(prompt.kind, test::ScriptedInteraction::Prompt::kMessage);
        // In the failing case the path is a folder, so there are no bytes to read.
        if (c.writable) {
            EXPECT_EQ(test::ReadBytes(sample_)[5], c.written ? 7u : 0u);
        }
        if (!c.writable) {
            // The question comes first and the save error after it, so the error is the last
            // message.
            EXPECT_TRUE(ui_.MessageTexts().back().starts_with(u"Error during file saving"));
        }
    }
    // Nothing to ask about: an unmodified class and no class.
    context_.document.Class()->SetModified(false);
    ui_.prompts.clear();
    EXPECT_TRUE(AskSaveChanges(context_, nullptr));
    // With no class in the document there is nothing to lose, so the answer is again to go on,
    // without a prompt.
    context_.document.Reset(nullptr);
    EXPECT_TRUE(AskSaveChanges(context_, nullptr));
    EXPECT_TRUE(ui_.prompts.empty());
}

// Unlike Save As, a plain save of a loaded class needs no answers queued: it takes the path from
// the class itself.
TEST_F(ClassDocumentTest, SaveWritesBackToTheFileTheClassCameFrom) {
    OpenAndEdit();
    EXPECT_EQ(SaveClassFile(context_, nullptr), SaveOutcome::kSaved);
    EXPECT_TRUE(ui_.prompts.empty()) << "no chooser, no question";
    EXPECT_EQ(test::ReadBytes(sample_)[5], 7u);
    EXPECT_FALSE(context_.document.Class()->Modified());
    EXPECT_EQ(context_.document.Class()->FileName(), U16(sample_));
}

TEST_F(ClassDocumentTest, SaveAsStartsAtTheClassFile) {
    OpenAndEdit();
    // An empty optional stands for a chooser closed without a name. The save then ends as
    // cancelled and the sample keeps its minor version of 0.
    ui_.file_answers = {std::nullopt};
    EXPECT_EQ(SaveClassFileAs(context_, nullptr), SaveOutcome::kCancelled);
    ASSERT_EQ(ui_.prompts.size(), 1u);
    EXPECT_EQ(ui_.prompts[0].kind, test::ScriptedInteraction::Prompt::kSaveFile);
    EXPECT_EQ(ui_.prompts[0].file_options.initial_name, U16(sample_));
    EXPECT_EQ(test::ReadBytes(sample_)[5], 0u);
}

// A real class with bytes after its end (the JVM refuses the file): opening says how many, and
// saving over that file asks first; a save elsewhere loses nothing and does not ask.
TEST_F(ClassDocumentTest, BytesAfterTheClassAreNamedOnOpenAndAskedAboutBeforeTheyAreLost) {
    auto bytes = test::ReadBytes(sample_);
    // Kept from before the extra bytes are added. The class is never edited here, so a save must
    // reproduce exactly these bytes.
    const std::vector<std::uint8_t> class_bytes = bytes;
    bytes.insert(bytes.end(), 12, 0xEE);
    test::WriteBytes(sample_, bytes);
    const std::u16string note =
        u"12 bytes follow the end of the class. They are not part of it, the JVM refuses the file with them, and "
        u"saving leaves them out.";

    // The warning does not stop the load: it needs one OK, and the class is open afterwards.
    ui_.message_answers = {MessageAnswer::kOk};
    EXPECT_EQ(OpenClassFile(context_, nullptr, U16(sample_)), OpenOutcome::kLoaded);
    ASSERT_EQ(ui_.prompts.size(), 1u);
    EXPECT_EQ(ui_.prompts[0].caption, u"Warning");
    EXPECT_EQ(ui_.prompts[0].icon, MessageIcon::kWarning);
    EXPECT_EQ(ui_.prompts[0].text, U16(sample_) + u"\n" + note);

    // The question repeats the note from opening, then names the file that would lose the bytes.
    const std::u16string question = note + u"\n" + U16(sample_) + u"\n\nSave the class without them ?";
    struct Case {
        const char* what;
        bool save_as_elsewhere;
        std::vector<MessageAnswer> answers;
        SaveOutcome outcome;
        std::vector<std::u16string> asked;
    } cases[] = {
        {"save, no", false, {MessageAnswer::kNo}, SaveOutcome::kCancelled, {question}},
        {"save as elsewhere", true, {}, SaveOutcome::kSaved, {}},
        {"save, yes", false, {MessageAnswer::kYes}, SaveOutcome::kSaved, {question}},
    };
    const fs::path elsewhere = temp_.path() / "Copy.class";
    // The order of the cases matters: the first two leave the 12 extra bytes in the sample for the
    // next one, and "save, yes" removes them, so it goes last.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui_.message_answers = {MessageAnswer::kOk};  // the note on open
        // Opening again also points the class back at the sample, since a successful Save As makes
        // it take the new file's name.
        ASSERT_EQ(OpenClassFile(context_, nullptr, U16(sample_)), OpenOutcome::kLoaded);
        // Drops the warning shown on opening, so that the comparison with c.asked sees just what
        // the save asked.
        ui_.prompts.clear();
        ui_.message_answers = {c.answers.begin(), c.answers.end()};
        if (c.save_as_elsewhere) ui_.file_answers = {U16(elsewhere)};
        EXPECT_EQ(c.save_as_elsewhere ? SaveClassFileAs(context_, nullptr) : SaveClassFile(context_, nullptr), c.outcome);
        EXPECT_EQ(ui_.MessageTexts(), c.asked);
        if (c.save_as_elsewhere) {
            EXPECT_EQ(test::ReadBytes(elsewhere), class_bytes);
        }
        // The sample changes only when a plain save succeeded; after No, or after a save
        // elsewhere, it still has its extra bytes.
        EXPECT_EQ(test::ReadBytes(sample_), c.outcome == SaveOutcome::kSaved && !c.save_as_elsewhere ? class_bytes : bytes);
    }
    // Saved without them: the next save has nothing to ask about.
    ui_.prompts.clear();
    EXPECT_EQ(SaveClassFile(context_, nullptr), SaveOutcome::kSaved);
    EXPECT_TRUE(ui_.prompts.empty());
}

// A file that fails to load leaves the open class and its edits as they were; only the recent file
// of the failed one goes.
TEST_F(ClassDocumentTest, OpenFailureKeepsTheOpenClassAndDropsTheRecentFile) {
    const fs::path text = temp_.path() / "notes.txt";
    std::ofstream(text) << "not a class";
    // A real jar under a .class name shows that the content decides and not the extension: its
    // first bytes 50 4B 03 04 are the zip signature. The text file starts with "not ", which is 6E
    // 6F 74 20.
    const fs::path jar = temp_.path() / "Archive.class";
    auto made = test::RunCommand({*test::JdkTool("jar"), "cf", jar.string(), "-C", temp_.path().string(), "Sample.class"});
    ASSERT_EQ(made.exit_code, 0) << made.output;
    const struct {
        fs::path path;
        std::u16string reason;
    } cases[] = {
        {text, u"This is not a class file: it does not start with the magic number CAFEBABE but with 6E 6F 74 20: it "
               u"looks like text (Java source?), not compiled code."},
        {jar, u"This is not a class file: it does not start with the magic number CAFEBABE but with 50 4B 03 04: it "
              u"is a zip archive, as a .jar file is. Open it as a jar archive, not as a class (or take the classes out "
              u"of it and open one of them)."},
        {temp_.path() / "Missing.class", u"The file cannot be opened: No such file or directory."},
    };
    OpenAndEdit();
    // Remembered to check below that the very same object stays open, not an equal one loaded
    // again.
    CClassFile* open_class = context_.document.Class();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        ui_.prompts.clear();
        // Lists the bad path first, so that its removal can be seen: afterwards slot 0 holds the
        // sample and slot 1 is empty.
        context_.settings.AddRecentFile(U16(c.path));
        ui_.message_answers = {MessageAnswer::kOk};
        EXPECT_EQ(OpenClassFile(context_, nullptr, U16(c.path)), OpenOutcome::kFailed);
        EXPECT_EQ(ui_.MessageTexts(),
                  std::vector<std::u16string>{u"Error during file loading: " + U16(c.path) + u"\n" + c.reason});
        EXPECT_EQ(context_.document.Class(), open_class);
        EXPECT_EQ(context_.document.Class()->MinorVersion(), 7);
        EXPECT_TRUE(context_.document.Class()->Modified());
        EXPECT_EQ(context_.settings.recent_files()[0], U16(sample_));
        EXPECT_TRUE(context_.settings.recent_files()[1].empty());
    }
}

// A file name that is no UTF-8 opens, shows with U+FFFD in its place, and Save writes back to that
// very file, not to one named by the shown text.
TEST_F(ClassDocumentTest, AFileNameThatIsNoUtf8OpensAndSavesInPlace) {
    // Neither byte is valid UTF-8 here: E9 would need two continuation bytes but a space follows,
    // and FF never occurs in UTF-8. Each one shows as a single U+FFFD in the title.
    const fs::path odd = temp_.path() / "Caf\xE9 \xFF.class";
    fs::rename(sample_, odd);
    // Passes the path itself, because a trip through U16() could not keep the original bytes.
    ASSERT_EQ(OpenClassFile(context_, nullptr, odd), OpenOutcome::kLoaded);
    EXPECT_TRUE(ui_.prompts.empty());
    EXPECT_EQ(context_.document.Class()->FileName().native(), odd.native());
    EXPECT_EQ(MainWindowTitle(context_), kProductTitle + u" - " + U16(temp_.path()) + u"/Caf\uFFFD \uFFFD.class");
    EXPECT_TRUE(context_.settings.recent_files()[0].empty()) << "the settings could not name it again";

    context_.document.Class()->SetMinorVersion(7);
    context_.document.Class()->SetModified();
    EXPECT_EQ(SaveClassFile(context_, nullptr), SaveOutcome::kSaved);
    EXPECT_EQ(test::ReadBytes(odd)[5], 7u);
    // A file wrongly saved under the shown text would also begin with "Caf", so the scan would
    // find it as a second name.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(temp_.path())) {
        if (entry.path().filename().native().starts_with("Caf")) names.push_back(entry.path().filename().native());
    }
    EXPECT_EQ(names, std::vector<std::string>{"Caf\xE9 \xFF.class"}) << "no file of another name was written";
}

TEST_F(ClassDocumentTest, HugeFileIsRefusedWithoutReadingIt) {
    OpenAndEdit();
    const fs::path huge = temp_.path() / "disk.img";
    // The file must exist before resize_file can extend it. One byte over kMaxClassFileSize is the
    // smallest size past the limit.
    std::ofstream(huge) << "x";
    fs::resize_file(huge, kMaxClassFileSize + 1);  // sparse: takes no disk space
    ui_.message_answers = {MessageAnswer::kOk};
    // The size limit has its own outcome, kRefused, apart from the kFailed of a file that was
    // tried and could not be loaded.
    EXPECT_EQ(OpenClassFile(context_, nullptr, U16(huge)), OpenOutcome::kRefused);
    ASSERT_EQ(ui_.MessageTexts().size(), 1u);
    EXPECT_EQ(ui_.MessageTexts()[0],
              u"File is too large to be a .class file (more than 256 MiB), it was not opened:\n" + U16(huge));
    // As with a failed load, the class opened before stays in place with its unsaved edit.
    ASSERT_NE(context_.document.Class(), nullptr);
    EXPECT_EQ(context_.document.Class()->MinorVersion(), 7);
    EXPECT_TRUE(context_.document.Class()->Modified());
}

}  // namespace
}  // namespace vel
