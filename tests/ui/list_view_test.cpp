// The shared list behaviour on a real list: the order of the reports against the list's own
// handling, the right press that selects nothing, keys the holder takes away, and the row model
// that fills 65,535 rows without an item per row.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <string>
#include <vector>

#include "ui/common/clipboard.h"
#include "ui/common/font.h"
#include "ui/common/list_view.h"
#include "ui/common/qt_text.h"
#include "ui/common/row_text_model.h"

namespace vel {
namespace {

// A list 200 pixels high over 500 rows, so there is plenty to scroll. The model holds no copy of
// the rows but reads rows_ through its two callbacks, so a test that changes rows_ has to call
// model_.Reset() before it looks at the view again. The members are destroyed in reverse order:
// the view goes first, then the model, then the rows it reads.
class ListViewTest : public testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 500; ++i) rows_.push_back(u"row " + std::u16string(ToU16(QString::number(i))));
        view_.setModel(&model_);
        view_.resize(300, 200);
        view_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view_));
    }

    // The point is in viewport coordinates and follows the current scroll position, so a mouse
    // event sent there hits the row only while it is scrolled into view.
    QPoint RowPoint(int row) { return view_.visualRect(model_.index(row, 0)).center(); }

    std::vector<std::u16string> rows_;
    RowTextModel model_{[this] { return static_cast<int>(rows_.size()); },
                        [this](int row) -> std::u16string_view { return rows_[static_cast<std::size_t>(row)]; }};
    ListView view_;
};

TEST_F(ListViewTest, ModelAsksForRowsAndTextsOnlyOnDemand) {
    EXPECT_EQ(model_.rowCount(), 500);
    EXPECT_EQ(model_.index(7, 0).data().toString(), QString("row 7"));
    // The text is given for the display role alone; a role without data gives an invalid QVariant.
    EXPECT_FALSE(model_.index(7, 0).data(Qt::EditRole).isValid());
    rows_.resize(3);
    model_.Reset();
    EXPECT_EQ(view_.model()->rowCount(), 3);
    EXPECT_TRUE(view_.uniformItemSizes());
}

TEST_F(ListViewTest, RightPressSelectsNothingAndReleaseReportsAfterTheList) {
    view_.SelectRow(2);
    QSignalSpy right(&view_, &ListView::rightClicked);
    // No row has this number, so the 2 expected below can only come from the handler.
    int selected_at_report = -2;
    QObject::connect(&view_, &ListView::rightClicked, [&] { selected_at_report = view_.SelectedRow(); });
    QTest::mousePress(view_.viewport(), Qt::RightButton, {}, RowPoint(4));
    EXPECT_EQ(right.count(), 0);
    QTest::mouseRelease(view_.viewport(), Qt::RightButton, {}, RowPoint(4));
    ASSERT_EQ(right.count(), 1);
    // The press was on row 4, yet row 2 is still selected both when the report arrives and after
    // it.
    EXPECT_EQ(selected_at_report, 2);
    EXPECT_EQ(view_.SelectedRow(), 2);
    EXPECT_EQ(right.front().front().toPoint(), view_.viewport()->mapToGlobal(RowPoint(4)));
}

TEST_F(ListViewTest, LeftPressAndDoubleClickReportBeforeTheListHandlesThem) {
    view_.SelectRow(0);
    std::vector<std::pair<int, int>> pressed;  // reported row, selected row at the report
    std::vector<std::pair<int, int>> doubled;
    QObject::connect(&view_, &ListView::leftPressed, [&](int row) { pressed.emplace_back(row, view_.SelectedRow()); });
    QObject::connect(&view_, &ListView::doubleClickReported,
                     [&](int row) { doubled.emplace_back(row, view_.SelectedRow()); });
    QTest::mouseClick(view_.viewport(), Qt::LeftButton, {}, RowPoint(3));
    ASSERT_EQ(pressed.size(), 1u);
    // Row 3 is reported while row 0 is still selected; the list moves the selection only after the
    // handler has returned.
    EXPECT_EQ(pressed[0], std::make_pair(3, 0));
    EXPECT_EQ(view_.SelectedRow(), 3);
    QTest::mouseDClick(view_.viewport(), Qt::LeftButton, {}, RowPoint(5));
    ASSERT_EQ(doubled.size(), 1u);
    EXPECT_EQ(doubled[0].first, 5);
    QTest::mouseClick(view_.viewport(), Qt::LeftButton, {}, QPoint(5, view_.viewport()->height() + 50));
}

TEST_F(ListViewTest, KeysAndCharactersAreOfferedFirstAndTakenAway) {
    view_.setFocus();
    view_.SelectRow(0);
    // The handlers capture both switches by reference, so changing one here changes the answer to
    // the next key.
    bool take_keys = false;
    bool take_characters = false;
    std::vector<int> offered_keys;
    std::vector<QString> offered_characters;
    QObject::connect(&view_, &ListView::keyOffered, [&](QKeyEvent* event, bool* handled) {
        offered_keys.push_back(event->key());
        *handled = take_keys;
    });
    QObject::connect(&view_, &ListView::characterOffered, [&](QKeyEvent* event, bool* handled) {
        offered_characters.push_back(event->text());
        *handled = take_characters;
    });
    QTest::keyClick(&view_, Qt::Key_Down);
    EXPECT_EQ(view_.SelectedRow(), 1);
    // The same key again, now taken by the holder: the list never sees it and the selection stays
    // at row 1 instead of moving to 2.
    take_keys = true;
    QTest::keyClick(&view_, Qt::Key_Down);
    EXPECT_EQ(view_.SelectedRow(), 1);
    take_keys = false;
    take_characters = true;
    QTest::keyClick(&view_, Qt::Key_R);  // keyboard search would move to the next "row ..."
    EXPECT_EQ(view_.SelectedRow(), 1);
    EXPECT_EQ(offered_keys, (std::vector<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_R}));
    // R was refused as a key and so came round again as a character, with the text "r". The arrow
    // key carries no text and was not offered as one.
    EXPECT_EQ(offered_characters, (std::vector<QString>{"r"}));
}

TEST_F(ListViewTest, UserScrollingIsReportedOnceAndScrollingByCodeNot) {
    QSignalSpy scrolled(&view_, &ListView::scrolledByUser);
    view_.ScrollToTopRow(40);
    EXPECT_EQ(view_.TopRow(), 40);
    // Setting the value is scrolling by code. The single step below goes through triggerAction, as
    // a click on the bar's arrow does, and counts as the user's.
    view_.verticalScrollBar()->setValue(10);
    EXPECT_EQ(scrolled.count(), 0);
    view_.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(scrolled.count(), 1);
    QPoint at = RowPoint(view_.TopRow() + 1);
    // An angle delta of -120 is one wheel notch towards the user, which scrolls down and has to
    // add exactly one report however many rows it moves.
    QWheelEvent wheel(at, view_.viewport()->mapToGlobal(at), {}, {0, -120}, Qt::NoButton, {}, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(view_.viewport(), &wheel);
    EXPECT_EQ(scrolled.count(), 2);
}

TEST_F(ListViewTest, RowsTextJoinsAllOrSelectedRowsWithLineBreaks) {
    rows_ = {u"a", u"b\u00e9", u"c"};
    model_.Reset();
    // Every row ends with a line break, the last one too.
    EXPECT_EQ(view_.RowsText(false), std::u16string(u"a\r\nb\u00e9\r\nc\r\n"));
    // No selected row gives no text at all, which is different from an empty string.
    EXPECT_EQ(view_.RowsText(true), std::nullopt);
    view_.setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Row 2 is selected before row 0, but the text comes out in row order: a, then c.
    view_.selectionModel()->select(model_.index(2, 0), QItemSelectionModel::Select);
    view_.selectionModel()->select(model_.index(0, 0), QItemSelectionModel::Select);
    EXPECT_EQ(view_.RowsText(true), std::u16string(u"a\r\nc\r\n"));
    rows_.clear();
    model_.Reset();
    EXPECT_EQ(view_.RowsText(false), std::nullopt);
}

TEST(ListViewFill, FillsSixtyFiveThousandRowsThroughTheModel) {
    ListView view;
    int asked = 0;
    RowTextModel model([] { return 65535; },
                       [&](int) -> std::u16string_view {
                           ++asked;
                           // A view of a string literal stays valid for the whole run, so no row
                           // needs a string of its own.
                           return u"0001: CONSTANT_Utf8 : x";
                       });
    view.setModel(&model);
    view.resize(300, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.ScrollToTopRow(65000);
    // Handling the pending events paints the rows around 65000, so their requests are in the count
    // checked below.
    QApplication::processEvents();
    EXPECT_EQ(view.TopRow(), 65000);
    EXPECT_LT(asked, 2000);  // the visible rows and the size probe, not every row
}

TEST(FontFromSpec, NegativeHeightIsAPixelSizeAndWeightAndItalicMap) {
    QFont font = FontFromSpec({u"Monospace", -13, 700, 0, true});
    EXPECT_EQ(font.family(), QString("Monospace"));
    EXPECT_EQ(font.pixelSize(), 13);
    EXPECT_EQ(font.weight(), QFont::Bold);
    EXPECT_TRUE(font.italic());
    QFont normal = FontFromSpec({u"Monospace", -20, 400, 0, false});
    EXPECT_EQ(normal.weight(), QFont::Normal);
    EXPECT_FALSE(normal.italic());
    // A positive height is that of the whole character cell, as in a Windows LOGFONT, so the glyph
    // size in pixels may be smaller than 20 but not larger.
    QFont cell = FontFromSpec({u"Monospace", 20, 400, 0, false});
    EXPECT_GT(cell.pixelSize(), 0);
    EXPECT_LE(cell.pixelSize(), 20);
}

TEST(Clipboard, CopyTextPutsUnicodeTextOnTheClipboard) {
    CopyTextToClipboard(u"\u00e9t\u00e9\r\n");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("\u00e9t\u00e9\r\n"));
}

}  // namespace
}  // namespace vel
