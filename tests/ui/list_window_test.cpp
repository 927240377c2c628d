// The list window in its three modes: references, attribute text and plain text; its search box
// and its copy menu.

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "model/attribute_info.h"
#include "model/code_attribute.h"
#include "page_fixture.h"
#include "text/attribute_text.h"
#include "text/utf8_text.h"
#include "ui/common/menu_resources.h"
#include "ui/main/list_window.h"

namespace vel {
namespace {

using test::PageTest;

// Holds one list window at a time over the class that PageTest has loaded. As a member of the
// derived class, window_ is destroyed before the context_ of the base class, with which the window
// was made.
class ListWindowTest : public PageTest {
protected:
    // Takes ownership and deletes the window opened before, so pointers to that one's list,
    // buttons or menu are dangling after the call. The check is an EXPECT because an ASSERT cannot
    // be used in a function that returns a value.
    ListWindow* Open(ListWindow* window) {
        window_.reset(window);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        return window;
    }
    std::vector<int> SelectedRows() {
        std::vector<int> rows;
        for (const QModelIndex& index : window_->list()->selectionModel()->selectedRows()) rows.push_back(index.row());
        // The selection model gives the rows in no promised order, so they are sorted to compare
        // with a fixed list.
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    // Compares the whole text and gives null when no button has it; the callers below use the
    // result unchecked.
    QPushButton* Button(const char* text) {
        for (QPushButton* button : window_->findChildren<QPushButton*>()) {
            if (button->text() == QString(text)) return button;
        }
        return nullptr;
    }

    QWidget owner_;
    std::unique_ptr<ListWindow> window_;
};

TEST_F(ListWindowTest, ReferencesModeListsWhatClasstoolRefsLists) {
    // java/lang/Object's Class entry, a Utf8 name used everywhere, and an index without places.
    for (int index : {2, 5, 0, 60000}) {
        Open(ListWindow::ForReferences(context_, static_cast<std::uint16_t>(index), nullptr));
        // The first line is the caption and the rest are the rows. Even an index without places
        // gives a caption, so the list is not empty for 60000.
        std::vector<std::u16string> expected = test::DumpReferences(SamplePath(), index);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(ToU16(window_->windowTitle()), expected[0]) << index;
        expected.erase(expected.begin());
        EXPECT_EQ(Rows(*window_->list()), expected) << index;
        EXPECT_EQ(window_->mode(), ListWindow::Mode::kReferences);
        EXPECT_EQ(window_->list()->font(), window_->font());  // the window's own font in this mode
    }
}

// Every method's last instruction cut in half: the places are still all listed, and one last row
// per method names it and the offset where its code could not be searched.
TEST_F(ListWindowTest, ReferencesOfBrokenCodesListEveryPlaceAndNameTheMethods) {
    std::vector<std::u16string> not_searched;
    for (auto& method : context_.document.Class()->Methods()) {
        if (CAttrCode* code = FindCodeAttribute(*method)) {
            auto& bytes = code->Code();
            // Taken before the byte is added, so it is the offset of the cut instruction itself: a
            // code of 29 bytes gives 0000001D.
            const QString offset = QString("%1").arg(bytes.size(), 8, 16, QChar('0')).toUpper();
            bytes.push_back(0x11);  // sipush without its operand
            not_searched.push_back(u"Not searched (cannot be decoded from here): Method: " +
                                   *Utf8EntryText(Utf8At(context_.document.Class()->Pool(), method->NameIndex())) +
                                   u", attribute: Code, bytecode@" + ToU16(offset));
        }
    }
    // Fewer broken methods would make the count in the caption and the order of the last rows a
    // weak test.
    ASSERT_GE(not_searched.size(), 3u);
    Open(ListWindow::ForReferences(context_, 2, nullptr));
    // This reads the sample file, which the edits above did not touch. The broken byte comes after
    // all the old instructions, so the places found in them are still the expected ones.
    std::vector<std::u16string> expected = test::DumpReferences(SamplePath(), 2);
    ASSERT_GT(expected.size(), 1u);
    const std::u16string caption = expected[0];
    // The count goes inside the caption's closing bracket: the last character is cut off and, with
    // 3 broken methods, ", 3 not searched)" is put in its place.
    EXPECT_EQ(ToU16(window_->windowTitle()),
              caption.substr(0, caption.size() - 1) + u", " + ToU16(QString::number(not_searched.size())) +
                  u" not searched)");
    expected.erase(expected.begin());
    expected.insert(expected.end(), not_searched.begin(), not_searched.end());
    EXPECT_EQ(Rows(*window_->list()), expected);
}

TEST_F(ListWindowTest, AttributeModeShowsTheLinesInTheSettingsFont) {
    const attribute_info& attribute = *context_.document.Class()->Methods()[1]->Attributes()[0];
    Open(ListWindow::ForAttribute(context_, attribute, nullptr));
    EXPECT_EQ(window_->windowTitle(), QString("Code"));
    EXPECT_EQ(Rows(*window_->list()), AttributeLines(attribute, context_.document.Class()->Pool()));
    // The same attribute by the same indexes, 1 and 0, in the dump, so the window is held against
    // a second source besides AttributeLines.
    EXPECT_EQ(Rows(*window_->list()), Dump().methods[1].attributes[0].lines);
    EXPECT_EQ(window_->list()->font().family(), ToQString(context_.settings.font().face));
    EXPECT_EQ(window_->mode(), ListWindow::Mode::kAttribute);
}

TEST_F(ListWindowTest, PlainTextModeCutsRowsAndHasNoCaption) {
    const std::u16string long_row = std::u16string(80, u'w');
    Open(ListWindow::ForText(context_, u"first line\nsecond " + long_row + u" tail\n", nullptr));
    EXPECT_TRUE(window_->windowTitle().isEmpty());
    // The second line is broken at the space after the 80 letters, giving a row of 7 + 80 = 87
    // characters, and that space is dropped. The line break at the end of the text adds no empty
    // row.
    EXPECT_EQ(Rows(*window_->list()), (std::vector<std::u16string>{u"first line", u"second " + long_row, u"tail"}));
    EXPECT_EQ(window_->mode(), ListWindow::Mode::kPlainText);
    EXPECT_GE(window_->minimumWidth(), 400);
    EXPECT_GE(window_->minimumHeight(), 200);
}

TEST_F(ListWindowTest, SearchBoxButtonsAndCaseSwitch) {
    Open(ListWindow::ForText(context_, u"alpha\nBeta\ngamma\nbeta two\nalphabet", nullptr));
    QTest::keyClicks(window_->searchEdit(), "bet");
    // Without regard to case "bet" is found in rows 1, 3 and 4, the last one inside "alphabet".
    // Typing selects the first match.
    EXPECT_EQ(SelectedRows(), std::vector<int>{1});
    Button(">")->click();
    EXPECT_EQ(SelectedRows(), std::vector<int>{3});
    Button(">")->click();
    EXPECT_EQ(SelectedRows(), std::vector<int>{4});
    Button(">")->click();  // wraps to the first match
    EXPECT_EQ(SelectedRows(), std::vector<int>{1});
    Button("<")->click();
    // Going back from the first match wraps to the last one.
    EXPECT_EQ(SelectedRows(), std::vector<int>{4});
    // Enter in the search box presses no button.
    QTest::keyClick(window_->searchEdit(), Qt::Key_Return);
    // Had Enter pressed the ">" button, the selection would have wrapped from row 4 to row 1.
    EXPECT_EQ(SelectedRows(), std::vector<int>{4});
    EXPECT_TRUE(window_->isVisible());

    window_->searchEdit()->setText("Beta");
    QTest::mouseClick(window_->caseSensitiveBox(), Qt::LeftButton);
    // The switch is kept in the settings of the context, not just in this window.
    EXPECT_TRUE(context_.settings.flags.list_case_sensitive);
    EXPECT_EQ(SelectedRows(), std::vector<int>{1});
    Button(">")->click();
    // Row 1 is now the only match, so the next match wraps round to the same row.
    EXPECT_EQ(SelectedRows(), std::vector<int>{1});  // "beta two" no longer matches
    QTest::keyClicks(window_->searchEdit(), "x");
    // The box now holds "Betax", which is in no row, and a search without a match clears the
    // selection.
    EXPECT_TRUE(SelectedRows().empty());
}

TEST_F(ListWindowTest, CopyMenuCopiesSelectedOrAllRows) {
    Open(ListWindow::ForText(context_, u"one\ntwo\nthree", nullptr));
    QMenu* menu = RightClick(*window_->list(), 1, *window_);
    ASSERT_EQ(menu, window_->copyMenu());
    EXPECT_TRUE(SelectedRows().empty());
    // A known text, to show that copying an empty selection leaves the clipboard alone instead of
    // emptying it.
    QGuiApplication::clipboard()->setText("before");
    FindCommand(*menu, command::kPropsCopySelection)->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString("before"));
    FindCommand(*menu, command::kPropsCopyAll)->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString("one\r\ntwo\r\nthree\r\n"));
    // Selected from the bottom up; the copy below still has them in row order.
    window_->list()->selectionModel()->select(window_->list()->model()->index(2, 0), QItemSelectionModel::Select);
    window_->list()->selectionModel()->select(window_->list()->model()->index(0, 0), QItemSelectionModel::Select);
    FindCommand(*menu, command::kPropsCopySelection)->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString("one\r\nthree\r\n"));
    menu->hide();
}

TEST_F(ListWindowTest, EscapeClosesTheWindow) {
    Open(ListWindow::ForText(context_, u"one", nullptr));
    // window_ owns the window. If closing deleted it too, the check below would use a window about
    // to go, and window_ could delete it a second time.
    window_->setAttribute(Qt::WA_DeleteOnClose, false);
    QTest::keyClick(window_.get(), Qt::Key_Escape);
    EXPECT_FALSE(window_->isVisible());
}

}  // namespace
}  // namespace vel
