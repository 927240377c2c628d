/*
 * Checks the undo and redo menu texts and the history rows that a Document yields as commands are
 * applied, undone and dropped. SetUp puts a compiled class into document_, SetMinor adds one named
 * command to it, and Rows reads the whole list back as text. The tests compare those texts with
 * the commands they have just run.
 */
#include "app/edit_history.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/logger.h"
#include "base/text_convert.h"
#include "java_build.h"

namespace vel {
namespace {

namespace fs = std::filesystem;

class EditHistoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        VEL_REQUIRE_JDK();
        static test::TempDir compiled;
        // Both statics last until the test process ends, so the source is compiled once per
        // process, while each test loads a CClassFile of its own from the result.
        static test::JavaBuild build = test::CompileJava(compiled.path(), {{"p/Point.java", "package p; class Point { int x; }"}}, {});
        ASSERT_TRUE(build.ok) << build.error;
        auto file = std::make_unique<CClassFile>(&logger_);
        ASSERT_TRUE(file->Load(build.classes.front()));
        document_.Reset(std::move(file));
    }

    void SetMinor(std::uint16_t minor) {
        ASSERT_EQ(document_.Apply(u"Minor version " + Utf8ToUtf16(std::to_string(minor)),
                                  [minor](CClassFile& c) {
                                      c.SetMinorVersion(minor);
                                      return true;
                                  }),
                  EditResult::kApplied);
    }

    std::vector<std::u16string> Rows() const {
        std::vector<std::u16string> rows;
        for (std::size_t row = 0; row < HistoryRowCount(document_); ++row) rows.push_back(HistoryRowText(document_, row));
        return rows;
    }

    // Declared before document_ and therefore destroyed after it: the class file in the document
    // was given a pointer to this logger.
    CLogDummy logger_;
    Document document_{HistoryLimits{.max_commands = 2, .max_bytes = std::size_t{1} << 20}};
};

TEST_F(EditHistoryTest, MenuTextsNameTheCommandOrStayPlain) {
    EXPECT_EQ(UndoMenuText(document_), u"Undo");
    EXPECT_EQ(RedoMenuText(document_), u"Redo");
    SetMinor(1);
    EXPECT_EQ(UndoMenuText(document_), u"Undo Minor version 1");
    ASSERT_TRUE(document_.Undo());
    EXPECT_EQ(UndoMenuText(document_), u"Undo");
    EXPECT_EQ(RedoMenuText(document_), u"Redo Minor version 1");
    EXPECT_EQ(UndoneStatusText(u"Delete field x"), u"Undone: Delete field x");
    EXPECT_EQ(RedoneStatusText(u"Delete field x"), u"Redone: Delete field x");
}

// Row 0 names the opened file until the oldest commands are dropped; then it stands for them.
TEST_F(EditHistoryTest, HistoryRowsStartWithTheOpenedFileUntilCommandsAreDropped) {
    EXPECT_EQ(Rows(), std::vector<std::u16string>{u"Opened Point.class"});
    SetMinor(1);
    SetMinor(2);
    EXPECT_EQ(Rows(), (std::vector<std::u16string>{u"Opened Point.class", u"Minor version 1", u"Minor version 2"}));
    // The limit of two commands drops "Minor version 1", so the list stays at three rows.
    SetMinor(3);
    EXPECT_EQ(Rows(), (std::vector<std::u16string>{u"Earlier edits", u"Minor version 2", u"Minor version 3"}));
    // Rows 0 to 2 exist here; an index past the end gives an empty text.
    EXPECT_EQ(HistoryRowText(document_, 3), u"");
    // Without a class there is not even a row 0.
    document_.Reset(nullptr);
    EXPECT_EQ(HistoryRowCount(document_), 0u);
}

}  // namespace
}  // namespace vel
