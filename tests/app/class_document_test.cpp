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

std::u16string U16(const fs::path& path) { return Utf8ToUtf16(path.string()); }

class ClassDocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        VEL_REQUIRE_JDK();
        // javac once for the suite; each test works on its own copy.
        static test::TempDir compiled;
        static test::JavaBuild build =
            test::CompileJava(compiled.path(), {{"Sample.java", "public class Sample { int x; }"}}, {});
        ASSERT_TRUE(build.ok) << build.error;
        sample_ = temp_.path() / "Sample.class";
        fs::copy_file(build.classes.at(0), sample_);
    }

    // Opens the sample and changes it, as an edit would.
    void OpenAndEdit() {
        ASSERT_EQ(OpenClassFile(context_, nullptr, U16(sample_)), OpenOutcome::kLoaded);
        context_.classFile->SetMinorVersion(7);
        context_.classFile->SetModified();
    }


    test::TempDir temp_;
    test::ScriptedInteraction ui_;
    AppContext context_ = test::ScriptedContext(U16(temp_.path()) + u"/", ui_);
    fs::path sample_;
};

TEST_F(ClassDocumentTest, TitleNamesTheFileAndItsModifiedState) {
    EXPECT_EQ(MainWindowTitle(context_), u"Vellmora - v1.6 (c472) (x86)");
    OpenAndEdit();
    EXPECT_EQ(MainWindowTitle(context_), u"Vellmora - v1.6 (c472) (x86) - " + U16(sample_) + u" - *modified");
    context_.classFile->SetModified(false);
    EXPECT_EQ(MainWindowTitle(context_), u"Vellmora - v1.6 (c472) (x86) - " + U16(sample_));
}

TEST_F(ClassDocumentTest, SaveNames) {
    struct Case {
        const char* chosen;        // relative to the temporary folder
        bool existing_final;       // a file of the final name is there before
        MessageAnswer replace;     // answer to the question about it (when asked)
        const char* written;       // the file written, or "" for none
        SaveOutcome outcome;
    };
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
        ui_.prompts.clear();
        const fs::path chosen = temp_.path() / c.chosen;
        const fs::path final_name = fs::path(chosen.string() + ".class");
        if (c.existing_final) std::ofstream(final_name) << "old";
        context_.classFile->SetModified();
        ui_.file_answers = {U16(chosen)};
        ui_.message_answers = {c.replace};
        EXPECT_EQ(SaveClassFileAs(context_, nullptr), c.outcome);
        if (c.existing_final) {
            ASSERT_EQ(ui_.MessageTexts().size(), 1u);
            EXPECT_EQ(ui_.MessageTexts()[0], U16(final_name) + u" already exists.\nDo you want to replace it ?");
        } else {
            EXPECT_TRUE(ui_.MessageTexts().empty());
            ui_.message_answers.clear();
        }
        if (*c.written) {
            const fs::path written = temp_.path() / c.written;
            EXPECT_EQ(test::ReadBytes(written)[5], 7u);  // the edited minor version, bytes 4-5
            EXPECT_EQ(context_.classFile->FileName(), U16(written));
            EXPECT_FALSE(context_.classFile->Modified());
        } else {
            EXPECT_EQ(test::ReadBytes(final_name), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
            EXPECT_TRUE(context_.classFile->Modified());
        }
    }
    // The chooser asks about overwriting the name it returns; our own question covers the other.
    EXPECT_TRUE(ui_.prompts.at(0).file_options.confirm_overwrite);
}

TEST_F(ClassDocumentTest, FailedSaveKeepsTheClassAndSaysSo) {
    OpenAndEdit();
    const fs::path blocker = temp_.path() / "not-a-folder";
    std::ofstream(blocker) << "x";
    ui_.file_answers = {U16(blocker / "A.class")};
    EXPECT_EQ(SaveClassFileAs(context_, nullptr), SaveOutcome::kFailed);
    EXPECT_EQ(ui_.MessageTexts(), std::vector<std::u16string>{u"Error during file saving."});
    EXPECT_TRUE(context_.classFile->Modified());
    EXPECT_EQ(context_.classFile->MinorVersion(), 7);
    EXPECT_EQ(context_.classFile->FileName(), U16(sample_));
}

TEST_F(ClassDocumentTest, SaveQuestionAnswers) {
    struct Case {
        const char* name;
        std::vector<MessageAnswer> answers;
        std::optional<std::string> save_as;  // chooser answer after Yes ("" : a name that cannot be written)
        bool go_on;
    };
    const Case cases[] = {
        {"no", {MessageAnswer::kNo}, std::nullopt, true},
        {"cancel", {MessageAnswer::kCancel}, std::nullopt, false},
        {"yes, saved", {MessageAnswer::kYes}, "saved.class", true},
        {"yes, chooser cancelled", {MessageAnswer::kYes}, std::nullopt, false},
        {"yes, save failed", {MessageAnswer::kYes}, "", false},
    };
    const fs::path blocker = temp_.path() / "blocker";
    std::ofstream(blocker) << "x";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenAndEdit();
        ui_.message_answers = {c.answers.begin(), c.answers.end()};
        if (c.answers[0] == MessageAnswer::kYes) {
            ui_.file_answers = {c.save_as ? std::optional(U16(c.save_as->empty() ? blocker / "x.class"
                                                                                   : temp_.path() / *c.save_as))
                                          : std::nullopt};
        }
        EXPECT_EQ(AskSaveChanges(context_, nullptr), c.go_on);
        EXPECT_EQ(context_.classFile->Modified(), !c.go_on || c.answers[0] == MessageAnswer::kNo);
        EXPECT_EQ(test::ReadBytes(sample_)[5], 0u) << "the opened file is never written";
    }
    // Nothing to ask about: an unmodified class and no class.
    context_.classFile->SetModified(false);
    ui_.prompts.clear();
    EXPECT_TRUE(AskSaveChanges(context_, nullptr));
    context_.classFile.reset();
    EXPECT_TRUE(AskSaveChanges(context_, nullptr));
    EXPECT_TRUE(ui_.prompts.empty());
}

TEST_F(ClassDocumentTest, OpenFailureDropsTheClassAndTheRecentFile) {
    OpenAndEdit();
    const fs::path text = temp_.path() / "notes.txt";
    std::ofstream(text) << "not a class";
    context_.settings.AddRecentFile(U16(text));
    EXPECT_EQ(OpenClassFile(context_, nullptr, U16(text)), OpenOutcome::kFailed);
    // "not " is the magic, "a " and "cl" the versions, "as" the count; "s" (115) is no constant tag.
    EXPECT_EQ(ui_.MessageTexts(), std::vector<std::u16string>{
                              u"Error during file loading.\nUnknown constant tag 115 at constant pool index 1 at offset 10."});
    EXPECT_EQ(context_.classFile, nullptr);
    EXPECT_EQ(context_.settings.recent_files()[0], U16(sample_));
    EXPECT_TRUE(context_.settings.recent_files()[1].empty());
}

TEST_F(ClassDocumentTest, HugeFileIsRefusedWithoutReadingIt) {
    OpenAndEdit();
    const fs::path huge = temp_.path() / "disk.img";
    std::ofstream(huge) << "x";
    fs::resize_file(huge, kMaxClassFileSize + 1);  // sparse: takes no disk space
    EXPECT_EQ(OpenClassFile(context_, nullptr, U16(huge)), OpenOutcome::kRefused);
    ASSERT_EQ(ui_.MessageTexts().size(), 1u);
    EXPECT_EQ(ui_.MessageTexts()[0],
              u"File is too large to be a .class file (more than 256 MiB), it was not opened:\n" + U16(huge));
    ASSERT_NE(context_.classFile, nullptr);
    EXPECT_EQ(context_.classFile->MinorVersion(), 7);
    EXPECT_TRUE(context_.classFile->Modified());
}

}  // namespace
}  // namespace vel
