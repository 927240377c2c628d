// The Fields and Methods pages against classtool's dump of the same class, and their commands.

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "page_fixture.h"
#include "scripted_interaction.h"
#include "text/attribute_text.h"
#include "text/utf8_text.h"
#include "ui/common/menu_resources.h"
#include "ui/common/qt_user_interaction.h"
#include "ui/main/list_window.h"
#include "ui/main/member_page.h"

namespace vel {
namespace {

using test::DumpedMember;
using test::PageTest;

class MemberPageTest : public PageTest, public testing::WithParamInterface<MemberPage::Kind> {
protected:
    void SetUp() override {
        PageTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        context_.interaction = &interaction_;
        if (GetParam() == MemberPage::Kind::kMethods) page_ = std::make_unique<MethodsPage>(context_, nullptr);
        else page_ = std::make_unique<FieldsPage>(context_, nullptr);
        page_->resize(900, 700);
        page_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page_.get()));
        page_->Refresh();
    }
    static const std::vector<DumpedMember>& Members() {
        return GetParam() == MemberPage::Kind::kMethods ? Dump().methods : Dump().fields;
    }
    MemberList& Model() {
        return GetParam() == MemberPage::Kind::kMethods ? context_.document.Class()->Methods() : context_.document.Class()->Fields();
    }
    std::u16string Detail(MemberPage::Detail which) { return ToU16(page_->detail(which)->text()); }
    // The member's name, from its dumped declaration: the word before "(" or the last word.
    static std::u16string NameOf(const DumpedMember& member) {
        std::u16string declaration = member.declaration.substr(0, member.declaration.find(u'('));
        return declaration.substr(declaration.rfind(u' ') + 1);
    }
    // A type of the declaration without its package: "String[]" of "java.lang.String[]".
    static std::u16string Simple(std::u16string_view type) { return std::u16string(type.substr(type.rfind(u'.') + 1)); }
    // The member's row, from its dumped declaration: a method's name and parameter types, a field's
    // name, " : " and type ("twice(int)", "name : String").
    static std::u16string RowOf(const DumpedMember& member) {
        const std::u16string& declaration = member.declaration;
        const std::size_t open = declaration.find(u'(');
        if (open == std::u16string::npos) {
            const std::size_t blank = declaration.rfind(u' ');
            const std::size_t type_start = declaration.rfind(u' ', blank - 1) + 1;
            return NameOf(member) + u" : " + Simple(std::u16string_view(declaration).substr(type_start, blank - type_start));
        }
        std::u16string row = NameOf(member) + u"(";
        std::u16string_view parameters = std::u16string_view(declaration).substr(open + 1);
        parameters = parameters.substr(0, parameters.find(u')'));
        for (std::size_t start = 0; start < parameters.size();) {
            std::size_t end = std::min(parameters.find(u", ", start), parameters.size());
            if (start > 0) row += u", ";
            row += Simple(parameters.substr(start, end - start));
            start = end + 2;
        }
        return row + u")";
    }
    // The lines of the attribute at `row` of the member; none beyond its attributes.
    std::vector<std::u16string> TextOfAttribute(std::size_t member, std::size_t row) {
        const AttributeList& attributes = Model()[member]->Attributes();
        if (row >= attributes.size()) return {};
        return AttributeLines(*attributes[row], context_.document.Class()->Pool());
    }

    test::ScriptedInteraction interaction_;
    std::unique_ptr<MemberPage> page_;
};

TEST_P(MemberPageTest, EveryMemberShowsWhatClasstoolDumps) {
    // The rows tell overloads apart: the name with the types of the member.
    std::vector<std::u16string> rows, names;
    for (const DumpedMember& member : Members()) {
        rows.push_back(RowOf(member));
        names.push_back(NameOf(member));
    }
    ASSERT_EQ(Rows(*page_->membersList()), rows);
    ASSERT_GE(names.size(), 4u);
    EXPECT_EQ(page_->membersList()->SelectedRow(), 0);  // the first member is shown at once
    for (std::size_t i = 0; i < names.size(); ++i) {
        Select(*page_->membersList(), static_cast<int>(i));
        const DumpedMember& member = Members()[i];
        EXPECT_EQ(Detail(MemberPage::kName), names[i]);
        EXPECT_EQ(Detail(MemberPage::kDeclaration), member.declaration);
        EXPECT_EQ(Detail(MemberPage::kDescriptor),
                  Utf8EntryText(Utf8At(context_.document.Class()->Pool(), Model()[i]->DescriptorIndex())));
        std::vector<std::u16string> attributes;
        for (const auto& attribute : member.attributes) attributes.push_back(attribute.name);
        EXPECT_EQ(Rows(*page_->attributesList()), attributes);
        // The first attribute is selected and its text shown; each other one when selected.
        if (attributes.empty()) {
            EXPECT_EQ(page_->propertiesList()->model()->rowCount(), 0);
            continue;
        }
        EXPECT_EQ(page_->attributesList()->SelectedRow(), 0);
        for (std::size_t j = 0; j < attributes.size(); ++j) {
            if (j > 0) Select(*page_->attributesList(), static_cast<int>(j));
            EXPECT_EQ(Rows(*page_->propertiesList()), member.attributes[j].lines) << "member " << i << " attribute " << j;
        }
    }
}

TEST_P(MemberPageTest, FlagsUseTheFormOfTheMemberKind) {
    for (std::size_t i = 0; i < Model().size(); ++i) Model()[i]->SetAccessFlags(0x0040);
    page_->Refresh();
    EXPECT_EQ(Detail(MemberPage::kAccessFlags), GetParam() == MemberPage::Kind::kMethods ? u"bridge" : u"volatile");
}

TEST_P(MemberPageTest, MenusKeepCommandsWithoutTheirDialogsDisabled) {
    using namespace command;
    const bool methods = GetParam() == MemberPage::Kind::kMethods;
    ExpectMenuEnabled(*page_->membersList(), 1, *page_, page_->membersMenu(),
                      {methods ? kMethodAdd : kFieldAdd, methods ? kMethodDelete : kFieldDelete});
    EXPECT_EQ(page_->membersList()->SelectedRow(), 0);  // the right-click keeps the selection
    ExpectMenuEnabled(*page_->propertiesList(), 0, *page_, page_->propertiesMenu(), {kPropsCopySelection, kPropsCopyAll});
    ExpectMenuEnabled(*page_->attributesList(), 0, *page_, page_->attributesMenu(), kAttributeCommands);
}

// After a delete the details and the attribute text are those of the member that moved into the
// row (or of the new last member), never those of the member that is gone.
TEST_P(MemberPageTest, DeleteMemberSelectsTheRowThatMovedUpOrTheNewLast) {
    QSignalSpy changed(page_.get(), &ClassPage::classChanged);
    const int delete_command = GetParam() == MemberPage::Kind::kMethods ? command::kMethodDelete : command::kFieldDelete;
    const std::size_t count = Model().size();
    Select(*page_->membersList(), 1);
    const std::vector<std::u16string> deleted_text = TextOfAttribute(1, 0);
    EXPECT_EQ(Rows(*page_->propertiesList()), deleted_text);
    const std::vector<std::u16string> next_text = TextOfAttribute(2, 0);
    ASSERT_NE(next_text, deleted_text);
    page_->RunCommand(delete_command);
    ASSERT_EQ(Model().size(), count - 1);
    EXPECT_TRUE(context_.document.Class()->Modified());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(page_->membersList()->SelectedRow(), 1);
    EXPECT_EQ(Detail(MemberPage::kName), NameOf(Members()[2]));
    EXPECT_EQ(Rows(*page_->propertiesList()), next_text);
    Select(*page_->membersList(), static_cast<int>(count) - 2);
    page_->RunCommand(delete_command);
    EXPECT_EQ(Model().size(), count - 2);
    EXPECT_EQ(page_->membersList()->SelectedRow(), static_cast<int>(count) - 3);
    EXPECT_EQ(Detail(MemberPage::kName), NameOf(Members()[count - 2]));  // the members from 2 on moved up
    EXPECT_EQ(Rows(*page_->propertiesList()), TextOfAttribute(count - 3, 0));
}

// Deleting an attribute shows the attribute that moved into its row (none after the last): the
// text of the deleted one does not stay. Without an attribute row selected nothing is deleted and
// no command is made.
TEST_P(MemberPageTest, DeleteAttributeShowsTheAttributeThatMovedUp) {
    // The member with the most attributes.
    std::size_t member = 0;
    for (std::size_t i = 0; i < Model().size(); ++i) {
        if (Model()[i]->Attributes().size() > Model()[member]->Attributes().size()) member = i;
    }
    std::size_t count = Model()[member]->Attributes().size();
    ASSERT_GT(count, 0u);
    Select(*page_->membersList(), static_cast<int>(member));
    while (count > 0) {
        SCOPED_TRACE(count);
        const std::vector<std::u16string> deleted = Rows(*page_->propertiesList());
        ASSERT_EQ(deleted, TextOfAttribute(member, 0));
        context_.document.Class()->SetModified(false);
        page_->RunCommand(command::kAttributeDelete);
        ASSERT_EQ(Model()[member]->Attributes().size(), --count);
        EXPECT_EQ(Rows(*page_->attributesList()).size(), count);
        EXPECT_EQ(page_->attributesList()->SelectedRow(), count > 0 ? 0 : -1);
        EXPECT_EQ(Rows(*page_->propertiesList()), TextOfAttribute(member, 0));
        EXPECT_TRUE(context_.document.Class()->Modified());
    }
    EXPECT_EQ(page_->propertiesList()->model()->rowCount(), 0);
    const std::size_t commands = context_.document.CommandNames().size();
    page_->RunCommand(command::kAttributeDelete);  // no attribute row selected now
    EXPECT_EQ(context_.document.CommandNames().size(), commands);
}

TEST_P(MemberPageTest, CopySelectionCopyAllAndViewAttribute) {
    std::size_t member = 0;
    while (member < Model().size() && Model()[member]->Attributes().empty()) ++member;
    ASSERT_LT(member, Model().size());
    Select(*page_->membersList(), static_cast<int>(member));
    const std::vector<std::u16string> rows = Rows(*page_->propertiesList());
    std::u16string all;
    for (const std::u16string& row : rows) all += row + u"\r\n";
    QGuiApplication::clipboard()->setText("before");
    page_->RunCommand(command::kPropsCopySelection);  // nothing selected
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString("before"));
    page_->RunCommand(command::kPropsCopyAll);
    EXPECT_EQ(ToU16(QGuiApplication::clipboard()->text()), all);
    Select(*page_->propertiesList(), 0);
    page_->RunCommand(command::kPropsCopySelection);
    EXPECT_EQ(ToU16(QGuiApplication::clipboard()->text()), rows[0] + u"\r\n");

    // The attribute view is modal.
    interaction_.dialog_drivers.push_back([&](ModalDialog dialog) {
        auto* window = dynamic_cast<ListWindow*>(&DialogOf(dialog));
        EXPECT_TRUE(window);
        if (!window) return 0;
        EXPECT_EQ(Rows(*window->list()), rows);
        EXPECT_EQ(ToU16(window->windowTitle()), Members()[member].attributes[0].name);
        window->reject();
        return window->result();
    });
    page_->RunCommand(command::kAttributeView);
    EXPECT_TRUE(interaction_.dialog_drivers.empty());
}

TEST_P(MemberPageTest, NoClassEmptiesThePageAndIgnoresCommands) {
    context_.document.Reset(nullptr);
    page_->Refresh();
    EXPECT_EQ(page_->membersList()->model()->rowCount(), 0);
    EXPECT_EQ(page_->attributesList()->model()->rowCount(), 0);
    EXPECT_EQ(page_->propertiesList()->model()->rowCount(), 0);
    for (int detail = 0; detail < MemberPage::kDetailCount; ++detail) {
        EXPECT_TRUE(page_->detail(static_cast<MemberPage::Detail>(detail))->text().isEmpty());
    }
    // No dialog opens (none is scripted).
    for (int command : {command::kMethodDelete, command::kAttributeView, command::kAttributeEdit,
                        command::kAttributeAdd, command::kAttributeDelete}) {
        page_->RunCommand(command);
    }
    EXPECT_TRUE(interaction_.prompts.empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, MemberPageTest, testing::Values(MemberPage::Kind::kFields, MemberPage::Kind::kMethods),
                         [](const auto& info) { return info.param == MemberPage::Kind::kFields ? "Fields" : "Methods"; });

}  // namespace
}  // namespace vel
