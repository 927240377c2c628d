// The Overview page against classtool's dump of the same class, and its commands.

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "page_fixture.h"
#include "scripted_interaction.h"
#include "ui/common/menu_resources.h"
#include "ui/common/qt_user_interaction.h"
#include "ui/main/list_window.h"
#include "ui/main/overview_page.h"

namespace vel {
namespace {

using test::PageTest;

// Shows an Overview page on the class that PageTest loads, with its dialogs answered from
// interaction_. Tests that open a dialog must queue a driver before they run the command.
class OverviewPageTest : public PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so without
        // this test the page would be built on an incomplete context.
        if (IsSkipped() || HasFatalFailure()) return;
        context_.interaction = &interaction_;
        page_ = std::make_unique<OverviewPage>(context_, nullptr);
        page_->resize(900, 600);
        page_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page_.get()));
        // The page does not follow direct changes to the class or the document; a test that makes
        // them calls Refresh again before it looks at the fields.
        page_->Refresh();
    }
    std::u16string Field(OverviewPage::Field which) { return ToU16(page_->field(which)->text()); }
    static const std::u16string& Header(const char16_t* key) { return Dump().header.at(key); }

    test::ScriptedInteraction interaction_;
    // Declared after interaction_, so it is destroyed first, while the object that the context
    // points to still exists.
    std::unique_ptr<OverviewPage> page_;
};

// For the flags, substr(5) drops four digits and a blank, so a dump of 0021 leaves "public super"
// to compare with the field.
TEST_F(OverviewPageTest, ShowsTheHeaderThatClasstoolDumps) {
    EXPECT_EQ(Field(OverviewPage::kMagic), Header(u"magic"));
    EXPECT_EQ(Field(OverviewPage::kMinorVersion), Header(u"minor_version"));
    EXPECT_EQ(Field(OverviewPage::kMajorVersion), Header(u"major_version"));
    EXPECT_EQ(Field(OverviewPage::kConstantPoolCount), Header(u"constant_pool_count"));
    // The dump gives the flags as four hex digits and then the words.
    EXPECT_EQ(Field(OverviewPage::kAccessFlags), Header(u"access_flags").substr(5));
    EXPECT_EQ(Field(OverviewPage::kThisClass), Header(u"this_class"));
    EXPECT_EQ(Field(OverviewPage::kSuperClass), Header(u"super_class"));
    EXPECT_EQ(Field(OverviewPage::kInterfacesCount), Header(u"interfaces_count"));
    EXPECT_EQ(Field(OverviewPage::kFieldsCount), Header(u"fields_count"));
    EXPECT_EQ(Field(OverviewPage::kMethodsCount), Header(u"methods_count"));
    EXPECT_EQ(Field(OverviewPage::kAttributesCount), Header(u"attributes_count"));
    EXPECT_EQ(Rows(*page_->interfacesList()), Dump().interfaces);
    std::vector<std::u16string> attributes;
    for (const auto& attribute : Dump().attributes) attributes.push_back(attribute.name);
    EXPECT_EQ(Rows(*page_->attributesList()), attributes);
    // The names are also written out, so the check does not rest on the dump alone.
    EXPECT_EQ(Rows(*page_->interfacesList()), (std::vector<std::u16string>{u"java/lang/Runnable", u"java/io/Serializable"}));
    EXPECT_TRUE(page_->field(OverviewPage::kMagic)->isReadOnly());
}

TEST_F(OverviewPageTest, MenusKeepCommandsWithoutTheirDialogsDisabled) {
    using namespace command;
    ExpectMenuEnabled(*page_->interfacesList(), 0, *page_, page_->interfacesMenu(),
                      {kInterfaceCopyText, kInterfaceEdit, kInterfaceAdd, kInterfaceDelete});
    ExpectMenuEnabled(*page_->attributesList(), 0, *page_, page_->attributesMenu(), kAttributeCommands);
}

TEST_F(OverviewPageTest, CopyAndDeleteInterface) {
    // The spy starts before the copy, so the single signal expected below also shows that copying
    // does not report a change.
    QSignalSpy changed(page_.get(), &ClassPage::classChanged);
    Select(*page_->interfacesList(), 1);
    // Triggering the action of the page's own menu, rather than calling RunCommand, also tests
    // that the menu is connected to the page.
    FindCommand(*page_->interfacesMenu(), command::kInterfaceCopyText)->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString("java/io/Serializable"));
    FindCommand(*page_->interfacesMenu(), command::kInterfaceDelete)->trigger();
    EXPECT_EQ(Rows(*page_->interfacesList()), std::vector<std::u16string>{u"java/lang/Runnable"});
    EXPECT_EQ(Field(OverviewPage::kInterfacesCount), u"1");
    EXPECT_EQ(context_.document.Class()->Interfaces().size(), 1u);
    EXPECT_TRUE(context_.document.Class()->Modified());
    EXPECT_EQ(changed.count(), 1);
    // Nothing selected: nothing deleted.
    page_->interfacesList()->SelectRow(-1);
    // SelectRow(-1) cleared the selection that the delete may have left; the one remaining
    // interface must survive.
    page_->RunCommand(command::kInterfaceDelete);
    EXPECT_EQ(context_.document.Class()->Interfaces().size(), 1u);
}

// Without a selection there is nothing to delete and no command; with one, the attribute that moved
// into the row is selected.
TEST_F(OverviewPageTest, DeleteAttributeDeletesOnlyTheSelectedOneAndKeepsARowSelected) {
    const std::size_t count = context_.document.Class()->Attributes().size();
    // With at least two attributes one is left after the delete, so there is a row to be selected
    // at the end.
    ASSERT_GE(count, 2u);
    // Nothing has been selected yet: unlike the member pages, this page does not select its first
    // attribute on Refresh.
    page_->RunCommand(command::kAttributeDelete);
    EXPECT_EQ(context_.document.Class()->Attributes().size(), count);
    EXPECT_FALSE(context_.document.Class()->Modified());
    // Not only is the class unchanged, there is no undo step either, which an empty command would
    // have left.
    EXPECT_FALSE(context_.document.CanUndo());
    Select(*page_->attributesList(), 0);
    page_->RunCommand(command::kAttributeDelete);
    EXPECT_EQ(context_.document.Class()->Attributes().size(), count - 1);
    EXPECT_EQ(Rows(*page_->attributesList()).size(), count - 1);
    EXPECT_EQ(Field(OverviewPage::kAttributesCount), ToU16(QString::number(count - 1)));
    EXPECT_EQ(page_->attributesList()->SelectedRow(), 0);
    EXPECT_TRUE(context_.document.Class()->Modified());
}

TEST_F(OverviewPageTest, ViewAttributeShowsItsLinesInTheListWindow) {
    Select(*page_->attributesList(), 0);
    // The attribute view is modal.
    interaction_.dialog_drivers.push_back([](ModalDialog dialog) {
        auto* window = dynamic_cast<ListWindow*>(&DialogOf(dialog));
        // ASSERT_TRUE cannot be used in a lambda that returns a value, so the check is followed by
        // its own return; 0 is what a rejected dialog gives too.
        EXPECT_TRUE(window);
        if (!window) return 0;
        EXPECT_EQ(ToU16(window->windowTitle()), Dump().attributes[0].name);
        EXPECT_EQ(Rows(*window->list()), Dump().attributes[0].lines);
        EXPECT_EQ(window->mode(), ListWindow::Mode::kAttribute);
        // The dialog has to be closed here, and its result handed back as the result of the modal
        // call.
        window->reject();
        return window->result();
    });
    page_->RunCommand(command::kAttributeView);
    // A driver left in the queue would mean that the command opened no dialog and that none of the
    // checks in it ran.
    EXPECT_TRUE(interaction_.dialog_drivers.empty());
}

TEST_F(OverviewPageTest, SuperClassZeroAndNoClass) {
    // In a class file, index 0 as super class means there is none, as for java/lang/Object, so it
    // gets its own text rather than the error text.
    context_.document.Class()->SetSuperClass(0);
    context_.document.Class()->SetThisClass(1);  // javac's first entry is a Methodref, not a Class
    page_->Refresh();
    EXPECT_EQ(Field(OverviewPage::kSuperClass), u"no super class");
    // An index to an entry of the wrong kind is shown as an error text and does not stop the other
    // fields from being filled.
    EXPECT_EQ(Field(OverviewPage::kThisClass), u"#VEL#: error");
    context_.document.Reset(nullptr);
    page_->Refresh();
    // The cast relies on the Field values running from 0 up to kFieldCount without a gap.
    for (int field = 0; field < OverviewPage::kFieldCount; ++field) {
        EXPECT_TRUE(page_->field(static_cast<OverviewPage::Field>(field))->text().isEmpty());
    }
    EXPECT_EQ(page_->interfacesList()->model()->rowCount(), 0);
    EXPECT_EQ(page_->attributesList()->model()->rowCount(), 0);
    // No dialog opens (none is scripted).
    for (int command : {command::kInterfaceDelete, command::kAttributeView, command::kAttributeEdit,
                        command::kAttributeAdd, command::kAttributeDelete}) {
        page_->RunCommand(command);
    }
    EXPECT_TRUE(interaction_.prompts.empty());
}

}  // namespace
}  // namespace vel
