// The references window leads to the places it lists: a double click or Enter on a row closes it
// and shows the place in the main window (a constant pool row, the class header, a field, a method,
// an instruction of a method's code), over the sample class that javac built.

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTabWidget>
#include <QTest>

#include "page_fixture.h"
#include "scripted_interaction.h"
#include "text/attribute_text.h"
#include "text/constant_text.h"
#include "ui/common/menu_resources.h"
#include "ui/main/constant_pool_page.h"
#include "ui/main/list_window.h"
#include "ui/main/main_window.h"
#include "ui/main/member_page.h"
#include "ui/main/overview_page.h"

namespace vel {
namespace {

using test::PageTest;

std::string Narrow(std::u16string_view text) { return QString::fromStdU16String(std::u16string(text)).toStdString(); }

enum Tab { kOverviewTab, kConstantPoolTab, kFieldsTab, kMethodsTab };

class ReferenceNavigationTest : public PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        context_.interaction = &ui_;
        window_ = std::make_unique<CDlgMain>(context_);
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        window_->RefreshTitle();
        for (int tab = 0; tab < window_->tabs().count(); ++tab) {
            static_cast<ClassPage*>(window_->tabs().widget(tab))->Refresh();
        }
    }

    template <typename Page>
    Page& PageAt(Tab tab) {
        return *static_cast<Page*>(window_->tabs().widget(tab));
    }

    // The index of the first constant whose text (with its kind label) is `text`.
    std::uint16_t ConstantOf(std::u16string_view text) {
        const ConstantPool& pool = context_.document.Class()->Pool();
        for (std::size_t n = 1; n < pool.size(); ++n) {
            if (ConstantEntryText(pool, n, true) == text) return static_cast<std::uint16_t>(n);
        }
        ADD_FAILURE() << "no constant " << Narrow(text);
        return 0;
    }

    // Opens the references of `index` from the Constant Pool page, as its button does.
    ListWindow& OpenReferences(std::uint16_t index) {
        window_->tabs().setCurrentIndex(kConstantPoolTab);
        auto& page = PageAt<ConstantPoolPage>(kConstantPoolTab);
        ReferencePlace place;
        place.page = ReferencePlace::Page::kConstantPool;
        place.constant = index;
        page.ShowPlace(place);
        EXPECT_EQ(page.SelectedIndex(), index);
        page.RunCommand(command::kCpShowReferences);
        auto windows = page.findChildren<ListWindow*>();
        EXPECT_EQ(windows.size(), 1);
        return *windows.front();
    }

    // The row of the window whose text starts with `start`.
    static int RowStarting(const ListWindow& window, std::u16string_view start) {
        for (std::size_t row = 0; row < window.rows().size(); ++row) {
            if (window.rows()[row].starts_with(start)) return static_cast<int>(row);
        }
        ADD_FAILURE() << "no row " << Narrow(start);
        return 0;
    }

    // Goes to `row` by a double click, or by Enter on the selected row.
    static void Activate(ListWindow& window, int row, bool enter) {
        QPointer<ListWindow> guard(&window);
        ListView& list = *window.list();
        list.scrollTo(list.model()->index(row, 0));
        const QPoint at = list.visualRect(list.model()->index(row, 0)).center();
        if (enter) {
            QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
            QTest::keyClick(&list, Qt::Key_Return);
        } else {
            QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, at);
        }
        EXPECT_TRUE(guard.isNull() || !guard->isVisible()) << "the window closes";
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(guard.isNull());
    }

    test::ScriptedInteraction ui_;
    std::unique_ptr<CDlgMain> window_;
};

TEST_F(ReferenceNavigationTest, EachRowLeadsToItsPlace) {
    const std::uint16_t runtime = ConstantOf(u"CONSTANT_Class : java/lang/RuntimeException");
    const std::uint16_t sample_text = ConstantOf(u"CONSTANT_Utf8 : sample \u00e9t\u00e9");
    const std::uint16_t sample_string = ConstantOf(u"CONSTANT_String : sample \u00e9t\u00e9");
    const std::uint16_t max = ConstantOf(u"CONSTANT_Utf8 : MAX");
    const std::uint16_t this_class = context_.document.Class()->ThisClass();
    const MemberList& methods = context_.document.Class()->Methods();
    const MemberList& fields = context_.document.Class()->Fields();

    struct Case {
        const char* name;
        std::uint16_t searched;
        std::u16string_view row_start;
        Tab tab;
    } cases[] = {
        {"a constant that holds the index", sample_text, u"Constant pool: ", kConstantPoolTab},
        {"a field's name", max, u"Field: MAX, name_index", kFieldsTab},
        {"an instruction", sample_string, u"Method: <init>, attribute: Code, bytecode@", kMethodsTab},
        {"a catch type", runtime, u"Method: run, attribute: Code, exception_table[0].catch_type", kMethodsTab},
        {"the class header", this_class, u"Overview: this_class", kOverviewTab},
    };
    for (bool enter : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (enter ? " by Enter" : " by a double click"));
            // The kind filter hides every row but Utf8 ones: going to a constant shows it anyway.
            auto& pool_page = PageAt<ConstantPoolPage>(kConstantPoolTab);
            ListWindow& window = OpenReferences(c.searched);
            pool_page.kindFilter()->setCurrentIndex(1);
            emit pool_page.kindFilter()->activated(1);
            const int row = RowStarting(window, c.row_start);
            const std::u16string path = window.rows()[static_cast<std::size_t>(row)];
            Activate(window, row, enter);
            ASSERT_EQ(window_->tabs().currentIndex(), c.tab);
            // The control that shows the place has the main window's keyboard focus.
            QWidget* focus = window_->focusWidget();
            switch (c.tab) {
                case kConstantPoolTab: {
                    // "Constant pool: N": the row of entry N, with every kind shown again.
                    const auto n = static_cast<std::uint16_t>(std::stoi(std::string(path.begin() + 15, path.end())));
                    EXPECT_EQ(pool_page.SelectedIndex(), n);
                    EXPECT_EQ(pool_page.kindFilter()->currentIndex(), 0);
                    EXPECT_EQ(focus, pool_page.list());
                    break;
                }
                case kFieldsTab: {
                    auto& page = PageAt<MemberPage>(kFieldsTab);
                    ASSERT_GE(page.membersList()->SelectedRow(), 0);
                    EXPECT_EQ(fields[static_cast<std::size_t>(page.membersList()->SelectedRow())]->NameIndex(), max);
                    EXPECT_EQ(ToU16(page.detail(MemberPage::kName)->text()), u"MAX");
                    EXPECT_EQ(focus, page.membersList());
                    break;
                }
                case kMethodsTab: {
                    auto& page = PageAt<MemberPage>(kMethodsTab);
                    const int member = page.membersList()->SelectedRow();
                    ASSERT_GE(member, 0);
                    const std::u16string name = ToU16(page.detail(MemberPage::kName)->text());
                    EXPECT_TRUE(c.row_start.starts_with(u"Method: " + name + u",")) << Narrow(name);
                    EXPECT_EQ(page.attributesList()->SelectedRow(), 0);  // javac's Code comes first
                    const auto* code = methods[static_cast<std::size_t>(member)]->Attributes()[0]->BodyAs<CAttrCode>();
                    ASSERT_NE(code, nullptr);
                    const int line = page.propertiesList()->SelectedRow();
                    const std::size_t at = path.find(u"bytecode@");
                    if (at == std::u16string::npos) {
                        EXPECT_EQ(line, -1);
                        EXPECT_EQ(focus, page.attributesList());
                        break;
                    }
                    // The instruction's line in the Code text, which starts with its offset.
                    const std::u16string offset = path.substr(at + 9, 8);
                    ASSERT_GE(line, 0);
                    const std::u16string text =
                        ToU16(page.propertiesList()->model()->index(line, 0).data().toString());
                    EXPECT_TRUE(text.starts_with(offset + u" : ldc")) << Narrow(text);
                    EXPECT_EQ(focus, page.propertiesList());
                    break;
                }
                case kOverviewTab:
                    EXPECT_EQ(focus, PageAt<OverviewPage>(kOverviewTab).field(OverviewPage::kThisClass));
                    break;
            }
        }
    }
}

// Rows of the other lists do not lead anywhere: the attribute text stays open on a double click.
TEST_F(ReferenceNavigationTest, OtherModesStayOpen) {
    const attribute_info& code = *context_.document.Class()->Methods().front()->Attributes().front();
    std::unique_ptr<ListWindow> window(ListWindow::ForAttribute(context_, code, window_.get()));
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const QPoint at = window->list()->visualRect(window->list()->model()->index(0, 0)).center();
    QTest::mouseDClick(window->list()->viewport(), Qt::LeftButton, {}, at);
    QTest::keyClick(window->list(), Qt::Key_Return);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window_->tabs().currentIndex(), kOverviewTab);
}

}  // namespace
}  // namespace vel
