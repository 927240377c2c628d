// The Constant Pool page on a javac-built class and on a pool of 65,535 slots: rows, kind filter,
// live search, hex indexes, the context menu and its commands.

#include <QCheckBox>
#include <QClipboard>
#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>

#include "page_fixture.h"
#include "scripted_interaction.h"
#include "ui/common/qt_user_interaction.h"
#include "text/constant_pool_list.h"
#include "ui/main/constant_pool_page.h"
#include "ui/common/menu_resources.h"
#include "ui/main/list_window.h"

namespace vel {
namespace {

using test::PageTest;

// Works a live page with simulated clicks and keys and compares its rows with a dump of the same
// sample class, so most expected rows need not be written out by hand. A test changes the filter,
// the search text or a check box and reads the list again through Shown. The page is built on
// context_, which holds the settings, the open class and the hook for dialogs, and tests change it
// to steer the page. After a change to the pool itself, Refresh must be called before the rows are
// read; the page's own controls update them at once.
class ConstantPoolPageTest : public PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        // A skip or a fatal failure in the base SetUp ends only that function, so it has to be
        // tested here before a page is built on a class that may not have loaded.
        if (IsSkipped() || HasFatalFailure()) return;
        page_ = std::make_unique<ConstantPoolPage>(context_, nullptr);
        page_->resize(900, 600);
        page_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page_.get()));
        page_->Refresh();
    }

    // Qt emits activated when a person picks an item, not on setCurrentIndex, so the signal is
    // raised by hand to make the page react as it would to a real choice.
    void ChooseFilter(int position) {
        page_->kindFilter()->setCurrentIndex(position);
        emit page_->kindFilter()->activated(position);
    }
    std::vector<std::u16string> Shown() { return Rows(*page_->list()); }

    // The dump's rows whose kind label is `label` (all for "All Items"), or that contain `text`.
    static std::vector<std::u16string> DumpRowsOfKind(std::u16string_view label) {
        std::vector<std::u16string> rows;
        for (const std::u16string& row : Dump().constants) {
            // The kind must start right behind a four-digit index, as in "0012: CONSTANT_Utf8 :
            // text", so only a match at position 4 counts and a label inside an entry's text does
            // not. This works for indexes up to 9999.
            if (label == u"All Items" || row.find(std::u16string(u": ") + std::u16string(label) + u" : ") == 4) {
                rows.push_back(row);
            }
        }
        return rows;
    }

    std::unique_ptr<ConstantPoolPage> page_;
};

TEST_F(ConstantPoolPageTest, ShowsTheRowsThatClasstoolDumps) {
    EXPECT_EQ(Shown(), Dump().constants);
    EXPECT_TRUE(page_->list()->uniformItemSizes());
}

// The kind filter is as wide as its longest kind, so "CONSTANT_InvokeDynamic" is not cut, in the
// program's font and in a large desktop font; the search box beside it takes the same width.
TEST_F(ConstantPoolPageTest, KindFilterFitsItsLongestKind) {
    const QFont program_font = QApplication::font();
    // Puts the font back in its destructor, so that it also happens when the ASSERT in the loop
    // returns early. The font is application-wide and would otherwise carry over into later tests.
    struct FontBack {
        QFont font;
        ~FontBack() { QApplication::setFont(font); }
    } font_back{program_font};
    for (int points : {0, 16}) {
        SCOPED_TRACE(points);
        QFont font = program_font;
        if (points > 0) font.setPointSize(points);
        QApplication::setFont(font);
        ConstantPoolPage page(context_, nullptr);
        page.resize(900, 600);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        QComboBox& filter = *page.kindFilter();
        const int longest = filter.fontMetrics().horizontalAdvance(QStringLiteral("CONSTANT_InvokeDynamic"));
        EXPECT_GE(filter.width(), longest + 20);  // the text, the box's frame and its arrow
        EXPECT_GE(filter.width(), filter.sizeHint().width());
        EXPECT_EQ(page.searchEdit()->width(), filter.width());
        // QRect::right() is left + width - 1, so this places the filter flush with the page's
        // right edge, and on the next line a difference of 5 means a gap of 4 pixels.
        EXPECT_EQ(filter.geometry().right(), page.width() - 1);
        EXPECT_EQ(page.searchEdit()->geometry().right(), filter.geometry().left() - 5);
    }
}

TEST_F(ConstantPoolPageTest, EachKindFilterShowsOnlyItsKind) {
    ASSERT_EQ(page_->kindFilter()->count(), 18);
    for (int position = 0; position < 18; ++position) {
        const std::u16string label = ToU16(page_->kindFilter()->itemText(position));
        EXPECT_EQ(label, kConstantKindFilters[static_cast<std::size_t>(position)].label);
        ChooseFilter(position);
        // For a kind that the sample lacks, both sides are empty and the check proves little,
        // which is why the loop below names kinds that must have rows.
        EXPECT_EQ(Shown(), DumpRowsOfKind(label)) << ToQString(label).toStdString();
    }
    // Every kind the sample has is found by some filter.
    for (std::u16string_view kind : {u"CONSTANT_Long", u"CONSTANT_Double", u"CONSTANT_Integer", u"CONSTANT_Float", u"CONSTANT_String",
                                     u"CONSTANT_Fieldref", u"CONSTANT_Methodref", u"CONSTANT_NameAndType"}) {
        EXPECT_FALSE(DumpRowsOfKind(kind).empty()) << ToQString(kind).toStdString();
    }
}

TEST_F(ConstantPoolPageTest, LiveSearchFiltersOnEveryKeystroke) {
    QTest::keyClicks(page_->searchEdit(), "PRINTSTREAM");
    std::vector<std::u16string> found = Shown();
    ASSERT_FALSE(found.empty());
    for (const std::u16string& row : found) {
        std::u16string lowered = row;
        LowerAsciiLetters(lowered);
        EXPECT_NE(lowered.find(u"printstream"), std::u16string::npos);
    }
    // Adds one letter to the typed text, making PRINTSTREAMX; the list has to empty at once,
    // without Enter or a button.
    QTest::keyClick(page_->searchEdit(), Qt::Key_X);
    EXPECT_TRUE(Shown().empty());
    // Case-sensitive: the upper-case text no longer matches.
    page_->searchEdit()->setText("PrintStream");
    EXPECT_EQ(Shown(), found);
    QTest::mouseClick(page_->caseSensitiveBox(), Qt::LeftButton);
    EXPECT_TRUE(context_.settings.flags.cp_case_sensitive);
    EXPECT_EQ(Shown(), found);
    page_->searchEdit()->setText("PRINTSTREAM");
    EXPECT_TRUE(Shown().empty());
    page_->searchEdit()->setText("\u00e9t\u00e9");
    EXPECT_EQ(Shown().size(), 2u);  // the Utf8 entry and the String that shows it
    page_->searchEdit()->clear();
    EXPECT_EQ(Shown(), Dump().constants);
}

TEST_F(ConstantPoolPageTest, HexIndexesChangeTheIndexPrefix) {
    QTest::mouseClick(page_->hexIndexesBox(), Qt::LeftButton);
    EXPECT_TRUE(context_.settings.flags.cp_hex_indexes);
    std::vector<std::u16string> rows = Shown();
    ASSERT_EQ(rows.size(), Dump().constants.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::u16string& decimal = Dump().constants[i];
        // The first four characters are the decimal index, so the expected prefix can be worked
        // out from the dump: 0026 becomes 001A. What follows the prefix must not change.
        const int index = std::stoi(std::string(decimal.begin(), decimal.begin() + 4));
        EXPECT_EQ(rows[i].substr(0, 4), ToU16(QString("%1").arg(index, 4, 16, QChar('0')).toUpper()));
        EXPECT_EQ(rows[i].substr(4), decimal.substr(4));
    }
    QTest::mouseClick(page_->hexIndexesBox(), Qt::LeftButton);
    EXPECT_EQ(Shown(), Dump().constants);
}

TEST_F(ConstantPoolPageTest, ChangingTheFilterKeepsTheRowNumberSelected) {
    Select(*page_->list(), 3);
    ASSERT_EQ(page_->SelectedIndex(), 4);  // rows 0..3 are indexes 1..4 in javac's pool
    // The selection belongs to the row number and not to the entry: row 3 stays selected, but
    // under the filter it may hold a different entry, so the expected index is read from the row's
    // own text.
    ChooseFilter(1);
    EXPECT_EQ(page_->list()->SelectedRow(), 3);
    const std::u16string row = Shown()[3];
    EXPECT_EQ(page_->SelectedIndex(), std::stoi(std::string(row.begin(), row.begin() + 4)));
}

TEST_F(ConstantPoolPageTest, ContextMenuGreyingAndCopyText) {
    using namespace command;
    // No Python is loaded here: the script commands are greyed only when an entry is selected.
    const auto states = [](bool python) {
        // The parameter is the state of the two script commands. The other four are enabled in
        // both situations, even Copy and Edit with nothing selected.
        return std::vector<std::pair<int, bool>>{
            {kCpCopyText, true},     {kCpEditItem, true},         {kCpAddItem, true},
            {kCpShowReferences, true},   {kCpRunPythonScript, python},     {kCpRunPythonScriptOnAll, python}};
    };
    // Without a selection and with one.
    QMenu* menu = RightClick(*page_->list(), 1, *page_);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(page_->list()->SelectedRow(), -1);  // the right-click selects nothing
    EXPECT_EQ(CommandStates(*menu), states(true));
    menu->hide();

    QGuiApplication::clipboard()->setText("before");
    FindCommand(*menu, kCpCopyText)->trigger();  // nothing selected: nothing copied
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString("before"));

    Select(*page_->list(), 1);
    // The click lands on row 5 while row 1 is selected. The selection must stay, and the copy
    // below takes row 1, not the row under the mouse.
    menu = RightClick(*page_->list(), 5, *page_);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(page_->list()->SelectedRow(), 1);
    EXPECT_EQ(CommandStates(*menu), states(false));
    FindCommand(*menu, kCpCopyText)->trigger();
    const std::u16string& row = Dump().constants[1];
    // Cuts six characters: the four digits, the colon and the space, as in "0002: ".
    EXPECT_EQ(ToU16(QGuiApplication::clipboard()->text()), row.substr(6));  // no index prefix
}

TEST_F(ConstantPoolPageTest, ShowReferencesOpensTheListWindowOnTheSelectedEntry) {
    page_->RunCommand(command::kCpShowReferences);
    EXPECT_TRUE(page_->findChildren<ListWindow*>().empty());
    Select(*page_->list(), 1);
    const int index = *page_->SelectedIndex();
    page_->RunCommand(command::kCpShowReferences);
    auto windows = page_->findChildren<ListWindow*>();
    ASSERT_EQ(windows.size(), 1);
    // The dump gives the window title first and the rows after it, so the first element is checked
    // and removed before the rows are compared.
    std::vector<std::u16string> expected = test::DumpReferences(SamplePath(), index);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(ToU16(windows[0]->windowTitle()), expected[0]);
    expected.erase(expected.begin());
    EXPECT_EQ(Rows(*windows[0]->list()), expected);
    EXPECT_EQ(windows[0]->mode(), ListWindow::Mode::kReferences);
    windows[0]->close();
}

// Enter on a selected row opens the entry's editor, as a double click does; without a selection it
// opens nothing.
TEST_F(ConstantPoolPageTest, EnterOnARowOpensItsEditor) {
    test::ScriptedInteraction ui;
    // Editors that the page opens now go to this scripted object. It is local to the test, so the
    // pointer is reset at the end, before the object is gone.
    context_.interaction = &ui;
    page_->list()->setFocus();
    page_->list()->SelectRow(-1);
    QTest::keyClick(page_->list(), Qt::Key_Return);
    EXPECT_TRUE(ui.prompts.empty());
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        Select(*page_->list(), 2);
        const int index = *page_->SelectedIndex();
        QString title;
        // One driver per key, used up when the editor opens. It notes the title as proof that a
        // dialog came up and rejects it, so no edit is saved.
        ui.dialog_drivers.push_back([&title](ModalDialog dialog) {
            title = DialogOf(dialog).windowTitle();
            DialogOf(dialog).reject();
            return DialogOf(dialog).result();
        });
        QTest::keyClick(page_->list(), key);
        EXPECT_TRUE(ui.dialog_drivers.empty()) << "no editor opened";
        EXPECT_FALSE(title.isEmpty());
        EXPECT_EQ(page_->SelectedIndex(), index) << "Enter did not move the selection";
    }
    context_.interaction = nullptr;
}

TEST_F(ConstantPoolPageTest, RowsFollowThePoolAsItIsNowAndNoClassEmptiesThePage) {
    ConstantPool& pool = context_.document.Class()->Pool();
    const std::uint16_t added = FindOrAddUtf8(pool, u"added by an edit", nullptr);
    // Being in the last slot shows that the text was appended and not found among the sample's
    // entries, so exactly one more row is due.
    ASSERT_EQ(added, pool.size() - 1);
    page_->Refresh();
    std::vector<std::u16string> rows = Shown();
    ASSERT_EQ(rows.size(), Dump().constants.size() + 1);
    EXPECT_EQ(rows.back(), ToU16(QString("%1: CONSTANT_Utf8 : added by an edit").arg(added, 4, 10, QChar('0'))));
    Select(*page_->list(), static_cast<int>(rows.size()) - 1);
    EXPECT_EQ(page_->SelectedIndex(), added);

    // Drops the class that pool refers to, so that reference must not be used from here on.
    context_.document.Reset(nullptr);
    page_->Refresh();
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(page_->SelectedIndex(), std::nullopt);
    page_->RunCommand(command::kCpShowReferences);
    page_->RunCommand(command::kCpCopyText);
    EXPECT_TRUE(page_->findChildren<ListWindow*>().empty());
}

// A pool of 65,535 slots: the sample's entries and then rounds of every kind.
class LargePoolTest : public ConstantPoolPageTest {
protected:
    void SetUp() override {
        ConstantPoolPageTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ConstantPool& pool = context_.document.Class()->Pool();
        const std::uint16_t utf8 = FindOrAddUtf8(pool, u"p/Generated", nullptr);
        // The size before the push is the index that the new entry gets. The Fieldref and
        // Methodref rounds below point at klass and nat.
        const std::uint16_t klass = static_cast<std::uint16_t>(pool.size());
        pool.push_back(std::make_unique<CONSTANT_U16_info>(nullptr, kTagClass, utf8));
        const std::uint16_t nat = static_cast<std::uint16_t>(pool.size());
        pool.push_back(std::make_unique<CONSTANT_U16U16_info>(nullptr, kTagNameAndType, utf8, utf8));
        // Stops at 65,534 slots to leave room for the needle, which then takes index 65534 and
        // brings the pool to 65,535, the largest count a class file can express.
        for (std::uint32_t i = 0; pool.size() < 65534; ++i) {
            switch (i % 11) {
            case 0: pool.push_back(std::make_unique<CONSTANT_Utf8_info>(u"u" + ToU16(QString::number(i)), nullptr)); break;
            case 1: pool.push_back(std::make_unique<CONSTANT_U32_info>(nullptr, kTagInteger, i)); break;
            case 2: pool.push_back(std::make_unique<CONSTANT_U32_info>(nullptr, kTagFloat, i)); break;
            case 3:
            case 4:
                // A Long or Double needs two slots. With 65,533 slots filled it no longer fits,
                // and continue moves on to the next i, so Long and Double are both passed over and
                // a Class entry takes the slot.
                if (pool.size() + 2 > 65534) continue;
                pool.push_back(std::make_unique<CONSTANT_U32U32_info>(nullptr, i % 11 == 3 ? kTagLong : kTagDouble, 0, i));
                // The empty second slot of the Long or Double. It keeps the later indexes right
                // and gets no row of its own.
                pool.emplace_back();
                break;
            case 5: pool.push_back(std::make_unique<CONSTANT_U16_info>(nullptr, kTagClass, utf8)); break;
            case 6: pool.push_back(std::make_unique<CONSTANT_U16_info>(nullptr, kTagString, utf8)); break;
            case 7: pool.push_back(std::make_unique<CONSTANT_U16U16_info>(nullptr, kTagFieldref, klass, nat)); break;
            case 8: pool.push_back(std::make_unique<CONSTANT_U16U16_info>(nullptr, kTagMethodref, klass, nat)); break;
            case 9: pool.push_back(std::make_unique<CONSTANT_U16U16_info>(nullptr, kTagInterfaceMethodref, klass, nat)); break;
            default: pool.push_back(std::make_unique<CONSTANT_U16U16_info>(nullptr, kTagNameAndType, utf8, utf8)); break;
            }
        }
        needle_ = FindOrAddUtf8(pool, u"the needle", nullptr);
        ASSERT_EQ(pool.size(), 65535u);
        page_->Refresh();
    }

    // The number of entries of a tag, counted over the slots (0 counts every entry).
    std::size_t Count(std::uint8_t tag) {
        std::size_t count = 0;
        // Each term is a bool, so an empty slot adds 0 and a matching entry adds 1.
        for (const auto& entry : context_.document.Class()->Pool()) count += entry && (tag == 0 || entry->tag() == tag);
        return count;
    }

    std::uint16_t needle_ = 0;
};

TEST_F(LargePoolTest, EveryFilterSearchAndHexIndexOverTheFullPool) {
    EXPECT_EQ(page_->list()->model()->rowCount(), static_cast<int>(Count(0)));
    for (int position = 1; position < 12; ++position) {
        ChooseFilter(position);
        EXPECT_EQ(page_->list()->model()->rowCount(), static_cast<int>(Count(FilterTagAt(position))))
            << "position " << position;
    }
    ChooseFilter(0);
    page_->searchEdit()->setText("the NEEDLE");
    // The decimal index has five digits here, since padding to four is only a minimum; in hex,
    // 65534 is FFFE and fits in four.
    ASSERT_EQ(Shown(), std::vector<std::u16string>{u"65534: CONSTANT_Utf8 : the needle"});
    QTest::mouseClick(page_->hexIndexesBox(), Qt::LeftButton);
    EXPECT_EQ(Shown(), std::vector<std::u16string>{u"FFFE: CONSTANT_Utf8 : the needle"});
    Select(*page_->list(), 0);
    EXPECT_EQ(page_->SelectedIndex(), needle_);
    page_->searchEdit()->setText("no entry reads like this");
    EXPECT_EQ(page_->list()->model()->rowCount(), 0);
    // The selected row has been filtered away, so no index may be left over from it.
    EXPECT_EQ(page_->SelectedIndex(), std::nullopt);
    page_->searchEdit()->clear();
    EXPECT_EQ(page_->list()->model()->rowCount(), static_cast<int>(Count(0)));
    page_->list()->ScrollToTopRow(page_->list()->model()->rowCount() - 1);
    QApplication::processEvents();
    // Hex indexes are still on from the click above, so the last row again starts with FFFE.
    EXPECT_EQ(Rows(*page_->list()).back(), u"FFFE: CONSTANT_Utf8 : the needle");
}

}  // namespace
}  // namespace vel
