// The edit commands of the Overview, Constant Pool, Fields and Methods pages on the sample class:
// each opens its editor, stores what was saved and shows it.

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "editor_fixture.h"
#include "page_fixture.h"
#include "ui/common/menu_resources.h"
#include "ui/editors/access_flags_dialog.h"
#include "ui/editors/add_constant_dialog.h"
#include "ui/editors/chooser_combo.h"
#include "ui/editors/edit_ref_dialog.h"
#include "ui/editors/edit_utf8_dialog.h"
#include "ui/editors/edit_ux_dialog.h"
#include "ui/editors/simple_edit_dec.h"
#include "ui/main/constant_pool_page.h"
#include "ui/main/member_page.h"
#include "ui/main/overview_page.h"

namespace vel {
namespace {

using test::DriveDialog;
using test::PageTest;
using test::Press;

// Common base of the edit tests. It creates no page; each test passes its own to Show. Editors are
// modal, so a command or click returns only when the dialog is closed: its driver is queued first
// with Drive, and the model can be checked straight after the command.
class PageEditTest : public PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        context_.interaction = &ui_;
    }
    template <typename Page>
    std::unique_ptr<Page> Show(std::unique_ptr<Page> page) {
        page->resize(900, 650);
        page->show();
        // EXPECT, not ASSERT, since the function returns a value; a page that is not exposed is
        // reported and the test goes on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        page->Refresh();
        return page;
    }
    // Finds the pool index of the class with this internal name, so the tests do not depend on the
    // order in which the compiler wrote the pool. The first match wins.
    std::uint16_t ClassIndex(std::u16string_view name) {
        const ConstantPool& pool = context_.document.Class()->Pool();
        // Index 0 is not used in a class file's pool. Other slots can be empty as well, such as
        // the one after a Long or Double, hence the null test before tag().
        for (std::size_t i = 1; i < pool.size(); ++i) {
            if (pool[i] && pool[i]->tag() == kTagClass && TextOfFirstValue(pool[i].get(), pool) == name) {
                return static_cast<std::uint16_t>(i);
            }
        }
        // The failure is not fatal: the caller goes on with 0, the index that refers to no entry.
        ADD_FAILURE() << "no class";
        return 0;
    }
    template <typename Dialog>
    void Drive(std::function<void(Dialog&)> work) {
        DriveDialog<Dialog>(ui_, std::move(work));
    }

    // The context holds a pointer to this. The pages are locals of the tests and so are gone
    // before the fixture is.
    test::ScriptedInteraction ui_;
};

TEST_F(PageEditTest, OverviewHeaderEditors) {
    auto page = Show(std::make_unique<OverviewPage>(context_, nullptr));
    CClassFile& klass = *context_.document.Class();
    // The magic number cannot be edited, so it has no button; a caller that goes over the fields
    // must expect null.
    EXPECT_EQ(page->editButton(OverviewPage::kMagic), nullptr);

    // Versions: a number past 16 bits is refused and the editor stays open; 53 is stored.
    ui_.message_answers = {MessageAnswer::kOk};
    // Cut to 16 bits, 65537 would become 1 and be stored as a plausible version. The second Save
    // works in the same driver because the refusal left the dialog open.
    Drive<CDlgSimpleEditDec>([](CDlgSimpleEditDec& d) {
        d.valueEdit()->setText("65537");
        Press(d, "Save");
        EXPECT_NE(d.result(), QDialog::Accepted);
        d.valueEdit()->setText("53");
        Press(d, "Save");
    });
    QTest::mouseClick(page->editButton(OverviewPage::kMajorVersion), Qt::LeftButton);
    EXPECT_EQ(klass.MajorVersion(), 53);
    EXPECT_EQ(page->field(OverviewPage::kMajorVersion)->text(), "53");
    // Cancel must leave the minor version at 0. Modified() is true below because of the major
    // version alone.
    Drive<CDlgSimpleEditDec>([](CDlgSimpleEditDec& d) { Press(d, "Cancel"); });
    QTest::mouseClick(page->editButton(OverviewPage::kMinorVersion), Qt::LeftButton);
    EXPECT_EQ(klass.MinorVersion(), 0);
    EXPECT_TRUE(klass.Modified());
    // Cleared after each step, so that the next check of Modified() speaks for its own edit and
    // not for an earlier one.
    klass.SetModified(false);
    ui_.prompts.clear();

    // Flags: "final" clicked, saved.
    Drive<CDlgEditFlags>([](CDlgEditFlags& d) {
        for (QCheckBox* box : d.boxes()) {
            if (box->text() == "final") QTest::mouseClick(box, Qt::LeftButton);
        }
        Press(d, "Save");
    });
    QTest::mouseClick(page->editButton(OverviewPage::kAccessFlags), Qt::LeftButton);
    // The sample class starts as public (0x0001) and super (0x0020); the click adds final
    // (0x0010), which makes 0x0031.
    EXPECT_EQ(klass.AccessFlags(), 0x0031);
    EXPECT_EQ(page->field(OverviewPage::kAccessFlags)->text(), "public final super");
    EXPECT_TRUE(klass.Modified());
    klass.SetModified(false);

    // This class: saved without a change.
    const std::vector<std::uint8_t> before = *klass.Serialize();
    Drive<CDlgEditUx>([](CDlgEditUx& d) {
        // The text is searched for rather than compared whole, so the row may hold more than the
        // kind and the name.
        EXPECT_EQ(d.list()->currentText().toStdString().find("CONSTANT_Class : p/Sample") != std::string::npos, true);
        Press(d, "Save");
    });
    QTest::mouseClick(page->editButton(OverviewPage::kThisClass), Qt::LeftButton);
    // Saving the index that was already there is no edit: the bytes stay the same and the class is
    // not marked as modified.
    EXPECT_EQ(*klass.Serialize(), before);
    EXPECT_FALSE(klass.Modified());

    // Super class: "NULL".
    Drive<CDlgEditUx>([](CDlgEditUx& d) {
        // Row 0 of the chooser is the "NULL" choice, which is stored as index 0.
        d.list()->setCurrentIndex(0);
        Press(d, "Save");
    });
    QTest::mouseClick(page->editButton(OverviewPage::kSuperClass), Qt::LeftButton);
    EXPECT_EQ(klass.SuperClass(), 0);
    EXPECT_EQ(page->field(OverviewPage::kSuperClass)->text(), "no super class");
    EXPECT_TRUE(klass.Modified());
}

TEST_F(PageEditTest, OverviewInterfaces) {
    auto page = Show(std::make_unique<OverviewPage>(context_, nullptr));
    CClassFile& klass = *context_.document.Class();
    const std::uint16_t runnable = ClassIndex(u"java/lang/Runnable");
    // "NULL" cannot be an interface: refused, nothing added.
    Drive<CDlgEditUx>([](CDlgEditUx& d) { Press(d, "Save"); });
    // Answers the message that reports the refusal. The editor opens on "NULL" when an interface
    // is added, so Save without a choice is enough to cause it.
    ui_.message_answers = {MessageAnswer::kOk};
    page->RunCommand(command::kInterfaceAdd);
    EXPECT_EQ(klass.Interfaces().size(), 2u);
    ASSERT_EQ(ui_.MessageTexts().size(), 1u);
    EXPECT_FALSE(klass.Modified());

    Drive<CDlgEditUx>([&](CDlgEditUx& d) {
        // The chooser's rows are not pool indexes, so RowOf translates; passing the index itself
        // would select another entry.
        d.list()->setCurrentIndex(d.list()->RowOf(runnable));
        Press(d, "Save");
    });
    page->RunCommand(command::kInterfaceAdd);
    // The new interface goes to the end, and one that the class already has is accepted a second
    // time.
    EXPECT_EQ(klass.Interfaces(), (std::vector<std::uint16_t>{runnable, ClassIndex(u"java/io/Serializable"), runnable}));
    EXPECT_EQ(page->field(OverviewPage::kInterfacesCount)->text(), "3");
    EXPECT_TRUE(klass.Modified());

    // Edit row 1 to Runnable; Cancel on row 0 changes nothing; no selection opens nothing.
    Select(*page->interfacesList(), 1);
    Drive<CDlgEditUx>([&](CDlgEditUx& d) {
        // An edit opens on the present value, so saving at once would keep it.
        EXPECT_EQ(d.list()->ChosenIndex(), ClassIndex(u"java/io/Serializable"));
        d.list()->setCurrentIndex(d.list()->RowOf(runnable));
        Press(d, "Save");
    });
    page->RunCommand(command::kInterfaceEdit);
    EXPECT_EQ(klass.Interfaces()[1], runnable);
    EXPECT_EQ(Rows(*page->interfacesList())[1], u"java/lang/Runnable");
    Select(*page->interfacesList(), 0);
    Drive<CDlgEditUx>([](CDlgEditUx& d) { Press(d, "Cancel"); });
    page->RunCommand(command::kInterfaceEdit);
    EXPECT_EQ(klass.Interfaces()[0], runnable);
    // Shows that the cancelled editor did open; otherwise the unchanged interface at row 0 would
    // prove nothing.
    EXPECT_TRUE(ui_.dialog_drivers.empty());
}

TEST_F(PageEditTest, ConstantPoolEditAndAdd) {
    auto page = Show(std::make_unique<ConstantPoolPage>(context_, nullptr));
    const std::size_t rows = Rows(*page->list()).size();
    // Edit by double click: the first Utf8 entry, saved with a new text.
    int row = 0;
    for (; row < static_cast<int>(rows); ++row) {
        // The page only tells the pool index of the selected row, so each row is selected in turn
        // until its entry is a Utf8.
        Select(*page->list(), row);
        if (context_.document.Class()->Pool()[*page->SelectedIndex()]->tag() == kTagUtf8) break;
    }
    const std::uint16_t index = *page->SelectedIndex();
    // If no row held a Utf8 entry, the loop ends with the last one selected and this stops the
    // test before the wrong editor opens.
    ASSERT_EQ(context_.document.Class()->Pool()[index]->tag(), kTagUtf8);
    Drive<CDlgEditUtf8>([](CDlgEditUtf8& d) {
        d.textEdit()->setPlainText("renamed");
        Press(d, "Save");
    });
    // Item views take mouse events on their viewport, and visualRect gives its rectangle in the
    // viewport's coordinates; a click sent to the list itself would miss the row.
    QTest::mouseDClick(page->list()->viewport(), Qt::LeftButton, {},
                       page->list()->visualRect(page->list()->model()->index(row, 0)).center());
    EXPECT_EQ(Utf8At(context_.document.Class()->Pool(), index)->String(), "renamed");
    EXPECT_NE(Rows(*page->list())[static_cast<std::size_t>(row)].find(u"renamed"), std::u16string::npos);
    EXPECT_TRUE(context_.document.Class()->Modified());

    // Add Item: an Integer.
    Drive<CDlgAddCPItem>([](CDlgAddCPItem& d) {
        // Row 1 is Integer, as the text of the new entry confirms below.
        d.kindList()->setCurrentIndex(1);
        Press(d, "Add");
    });
    // Adding takes two dialogs in turn, the choice of the kind and then the editor of the value,
    // and the drivers are used in that order. Only a button is needed of the second, so plain
    // QDialog will do; its value stays 0.
    Drive<QDialog>([](QDialog& d) { Press(d, "Save"); });
    for (QPushButton* button : page->findChildren<QPushButton*>()) {
        if (button->text() == "Add Item") QTest::mouseClick(button, Qt::LeftButton);
    }
    ASSERT_EQ(Rows(*page->list()).size(), rows + 1);
    EXPECT_NE(Rows(*page->list()).back().find(u"CONSTANT_Integer : 0"), std::u16string::npos);
    EXPECT_TRUE(ui_.dialog_drivers.empty());
}

// Runs the same edits on the Fields and the Methods page; the parameter picks the page, the member
// list and the expected texts.
class MemberEditTest : public PageEditTest, public testing::WithParamInterface<MemberPage::Kind> {
protected:
    std::unique_ptr<MemberPage> MakePage() {
        if (GetParam() == MemberPage::Kind::kMethods) return Show<MemberPage>(std::make_unique<MethodsPage>(context_, nullptr));
        return Show<MemberPage>(std::make_unique<FieldsPage>(context_, nullptr));
    }
    // Takes the list from the document at each call, so the tests see its present state.
    MemberList& Members() {
        return GetParam() == MemberPage::Kind::kMethods ? context_.document.Class()->Methods() : context_.document.Class()->Fields();
    }
};

TEST_P(MemberEditTest, AddMemberAndEditItsParts) {
    auto page = MakePage();
    const bool methods = GetParam() == MemberPage::Kind::kMethods;
    const std::size_t count = Members().size();
    // The chooser offers only entries that the pool already has, so the names and descriptors used
    // here must occur in the sample class.
    const std::uint16_t name = FindUtf8(context_.document.Class()->Pool(), u"scale");
    const std::uint16_t descriptor = FindUtf8(context_.document.Class()->Pool(), methods ? u"()V" : u"I");

    // Add member, cancelled: nothing stays.
    Drive<CDlgEditRef>([](CDlgEditRef& d) { Press(d, "Cancel"); });
    page->RunCommand(methods ? command::kMethodAdd : command::kFieldAdd);
    EXPECT_EQ(Members().size(), count);
    // The flag shows that a cancelled add leaves no trace, which the count alone would not: a
    // member added and taken out again would give the same count.
    EXPECT_FALSE(context_.document.Class()->Modified());

    // Add member, saved: selected and shown.
    Drive<CDlgEditRef>([&](CDlgEditRef& d) {
        EXPECT_EQ(d.windowTitle(), methods ? "Add method" : "Add field");
        d.firstList()->setCurrentIndex(d.firstList()->RowOf(name));
        d.secondList()->setCurrentIndex(d.secondList()->RowOf(descriptor));
        Press(d, "Save");
    });
    page->RunCommand(methods ? command::kMethodAdd : command::kFieldAdd);
    ASSERT_EQ(Members().size(), count + 1);
    EXPECT_EQ(Members().back()->NameIndex(), name);
    // Rows count from 0, so the old count is the row of the member added at the end.
    EXPECT_EQ(page->membersList()->SelectedRow(), static_cast<int>(count));
    EXPECT_EQ(page->detail(MemberPage::kName)->text(), "scale");
    EXPECT_TRUE(context_.document.Class()->Modified());

    // Name, descriptor, flags of the new member through the "..." buttons.
    const std::uint16_t other_name = FindUtf8(context_.document.Class()->Pool(), u"ratio");
    Drive<CDlgEditUx>([&](CDlgEditUx& d) {
        EXPECT_EQ(d.list()->ChosenIndex(), name);
        d.list()->setCurrentIndex(d.list()->RowOf(other_name));
        Press(d, "Save");
    });
    QTest::mouseClick(page->editButton(MemberPage::kName), Qt::LeftButton);
    EXPECT_EQ(Members().back()->NameIndex(), other_name);
    EXPECT_EQ(page->detail(MemberPage::kName)->text(), "ratio");
    // The row is built anew from name and descriptor: "()V" gives "ratio()", without the return
    // type, and "I" gives "ratio : int".
    EXPECT_EQ(Rows(*page->membersList()).back(), methods ? u"ratio()" : u"ratio : int");

    Drive<CDlgEditUx>([&](CDlgEditUx& d) {
        EXPECT_EQ(d.list()->ChosenIndex(), descriptor);
        Press(d, "Save");
    });
    QTest::mouseClick(page->editButton(MemberPage::kDescriptor), Qt::LeftButton);
    EXPECT_EQ(Members().back()->DescriptorIndex(), descriptor);

    Drive<CDlgEditFlags>([&](CDlgEditFlags& d) {
        // Box i stands for flag bit i. Bit 5 (0x0020) is synchronized on a method, while for a
        // field the box keeps the class's word "super"; bit 8 (0x0100), native, can be set on
        // methods only.
        EXPECT_EQ(d.boxes()[5]->text(), methods ? "synchronized" : "super");
        EXPECT_EQ(d.boxes()[8]->isEnabled(), methods) << "native";
        // With the old text selected the typed digit replaces it; otherwise it would be added to
        // the digits already there.
        d.rawEdit()->selectAll();
        QTest::keyClicks(d.rawEdit(), "9");
        Press(d, "Save");
    });
    QTest::mouseClick(page->editButton(MemberPage::kAccessFlags), Qt::LeftButton);
    // 9 is 0x0001 (public) plus 0x0008 (static), two flags that fields and methods share, so both
    // kinds expect the same words.
    EXPECT_EQ(Members().back()->AccessFlags(), 0x0009);
    EXPECT_EQ(page->detail(MemberPage::kAccessFlags)->text(), "public static");
    EXPECT_TRUE(ui_.dialog_drivers.empty());
}

// No name generator is given, so the suffixes are numbers: 0 for fields and 1 for methods.
INSTANTIATE_TEST_SUITE_P(BothKinds, MemberEditTest,
                         testing::Values(MemberPage::Kind::kFields, MemberPage::Kind::kMethods));

}  // namespace
}  // namespace vel
