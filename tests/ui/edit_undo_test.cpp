// Every edit of the Overview, Constant Pool, Fields and Methods pages and of the attribute editors
// is one named command: done through the real widgets on the javac-built sample, it can be undone
// to the very bytes before it and redone to the very bytes after it; a cancelled editor leaves no
// command behind.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <functional>

#include "editor_fixture.h"
#include "model/attribute_types.h"
#include "model/code_attribute.h"
#include "page_fixture.h"
#include "text/class_overview.h"
#include "ui/common/menu_resources.h"
#include "ui/editors/access_flags_dialog.h"
#include "ui/editors/add_attribute_dialog.h"
#include "ui/editors/add_constant_dialog.h"
#include "ui/editors/attribute_list_ops.h"
#include "ui/editors/chooser_combo.h"
#include "ui/editors/constant_value_dialog.h"
#include "ui/editors/edit_ref_dialog.h"
#include "ui/editors/edit_utf8_dialog.h"
#include "ui/editors/edit_ux_dialog.h"
#include "ui/editors/exceptions_dialog.h"
#include "ui/editors/inner_classes_dialog.h"
#include "ui/editors/local_variable_table_dialog.h"
#include "ui/main/constant_pool_page.h"
#include "ui/main/member_page.h"
#include "ui/main/overview_page.h"

namespace vel {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::DriveDialog;
using test::Press;

// Fixture for tests that edit a class file through real widgets. A test loads the sample, builds
// the four pages over the shared context_, queues one driver for each dialog it expects, and only
// then clicks the button or runs the command that opens that dialog. The outcome is read from the
// document (serialized bytes, command names, undo and redo) and from status_ and ui_, which all
// pages share. Because the fixture outlives a single edit, both have to be reset between edits.
class EditUndoTest : public test::PageTest {
protected:
    // The four pages over the sample, shown, each reporting its status lines.
    struct Pages {
        // Pages are created without a Qt parent, so these pointers are their only owners and the
        // widgets go away when the struct leaves scope.
        std::unique_ptr<OverviewPage> overview;
        std::unique_ptr<ConstantPoolPage> pool;
        std::unique_ptr<MemberPage> fields;
        std::unique_ptr<MemberPage> methods;
    };

    // One edit: what it does through the widgets, and the name it must have in the history.
    struct Edit {
        // Used only for the failure trace, to tell which table row failed.
        const char* title;
        std::function<void(Pages&)> run;
        // A function rather than a string because some names hold a constant pool index that is
        // known only once run has executed. Call it after run.
        std::function<std::u16string()> name;
        // The status line it leaves: empty for all but the deletes.
        std::u16string status;
    };

    // A skip or fatal failure in the base SetUp only returns from that function, so it has to be
    // checked again here before going on.
    void SetUp() override {
        PageTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        context_.interaction = &ui_;
    }

    Pages MakePages() {
        // The fields and methods pages are distinct classes, but both are held as MemberPage,
        // which is the interface the edits use.
        Pages pages{std::make_unique<OverviewPage>(context_, nullptr), std::make_unique<ConstantPoolPage>(context_, nullptr),
                    std::make_unique<FieldsPage>(context_, nullptr), std::make_unique<MethodsPage>(context_, nullptr)};
        // Raw pointers to the common base let one loop prepare all four. They stay valid when the
        // struct is returned, since only the owning pointers move.
        for (ClassPage* page : std::initializer_list<ClassPage*>{pages.overview.get(), pages.pool.get(),
                                                                 pages.fields.get(), pages.methods.get()}) {
            // The pages get a real size and are shown because the tests send mouse clicks to their
            // buttons.
            page->resize(900, 650);
            page->show();
            page->Refresh();
            // Connected after the first Refresh, so nothing that refresh may report is recorded.
            // The page is also the context object, which ends the connection when the page is
            // destroyed.
            QObject::connect(page, &ClassPage::statusMessage, page, [this](const QString& text) { status_ = ToU16(text); });
        }
        return pages;
    }

    // Looked up afresh on each call, so it follows the document after LoadSample. A reference kept
    // across a reload must not be relied on.
    CClassFile& Class() { return *context_.document.Class(); }
    // Compares whole class files: an extra constant left in the pool shows up just as a changed
    // member does.
    Bytes Now() { return *Class().Serialize(); }
    std::uint16_t Utf8(std::u16string_view text) { return FindUtf8(Class().Pool(), text); }

    // The dialog type must be spelled out by the caller, since it can't be deduced from a lambda.
    // The work is queued, not run: call this before the action that opens the dialog, and for an
    // action with two dialogs call it twice, in the order they open.
    template <typename Dialog>
    void Drive(std::function<void(Dialog&)> work) {
        DriveDialog<Dialog>(ui_, std::move(work));
    }

    // Matches the whole row text and returns the first hit. With no match it records a non-fatal
    // failure and returns -1, so the caller carries on.
    static int RowOf(const ListView& list, std::u16string_view text) {
        const std::vector<std::u16string> rows = Rows(list);
        for (std::size_t row = 0; row < rows.size(); ++row) {
            if (rows[row] == text) return static_cast<int>(row);
        }
        ADD_FAILURE() << "no row";
        return -1;
    }
    // Selects the member row `member` of `page` and its attribute row `attribute`.
    static void SelectMemberAttribute(MemberPage& page, std::u16string_view member, std::u16string_view attribute) {
        // The member goes first: the attribute row is looked up afterwards, in the list as it
        // stands for that member.
        Select(*page.membersList(), MemberRow(*page.membersList(), member));
        Select(*page.attributesList(), RowOf(*page.attributesList(), attribute));
    }
    // The first constant of the pool page whose entry is a Utf8, selected; its index.
    static std::uint16_t SelectFirstUtf8(ConstantPoolPage& page, const ConstantPool& pool) {
        // Walks by selecting each row, because a row number is not a pool index; the page
        // translates it through SelectedIndex. The match stays selected, which is what the edit
        // command run next acts on.
        for (int row = 0; row < page.list()->model()->rowCount(); ++row) {
            Select(*page.list(), row);
            if (pool[*page.SelectedIndex()]->tag() == kTagUtf8) return *page.SelectedIndex();
        }
        ADD_FAILURE() << "no Utf8";
        // Index 0 is never a usable constant in a class file, so it can't be mistaken for a
        // result.
        return 0;
    }
    // Goes from the method named run to its Code attribute and then to the table nested in it. The
    // reference points into the loaded class, so fetch it again after each LoadSample.
    attribute_info& LocalVariablesOfRun() {
        for (const auto& method : Class().Methods()) {
            if (Utf8TextAt(Class().Pool(), method->NameIndex()) != u"run") continue;
            for (const auto& attribute : FindCodeAttribute(*method)->Attributes()) {
                if (attribute->Kind() == kAttrLocalVariableTable) return *attribute;
            }
        }
        // There is no attribute to return a reference to, so this throws, which ends the test as
        // failed.
        throw std::runtime_error("no LocalVariableTable");
    }

    // Holds the queued dialog drivers and the recorded prompts. Drivers left over after an edit
    // mean that an expected dialog did not open.
    test::ScriptedInteraction ui_;
    // Only the latest status message is kept, whichever page sent it.
    std::u16string status_;
};

// Pads to four uppercase hex digits, as the command names show pool indexes: 26 gives 001A and 255
// gives 00FF.
std::u16string Hex4(std::size_t index) {
    return ToU16(QStringLiteral("%1").arg(index, 4, 16, QChar(u'0')).toUpper());
}

TEST_F(EditUndoTest, EachEditIsOneNamedCommandThatUndoAndRedoTakeBackAndDoAgainByteForByte) {
    // Both variables are written by an edit's run and read by its name function through reference
    // captures, so they must outlive the table.
    std::uint16_t edited_constant = 0;
    std::size_t pool_size = 0;
    const Edit edits[] = {
        {"class flags",
         [&](Pages& p) {
             Drive<CDlgEditFlags>([](CDlgEditFlags& d) {
                 // The click toggles the box, so the edit changes the flag whichever state the
                 // sample has it in.
                 for (QCheckBox* box : d.boxes()) {
                     if (box->text() == "final") QTest::mouseClick(box, Qt::LeftButton);
                 }
                 Press(d, "Save");
             });
             QTest::mouseClick(p.overview->editButton(OverviewPage::kAccessFlags), Qt::LeftButton);
         },
         [] { return std::u16string(u"Change access flags of class"); }},
        {"super class",
         [&](Pages& p) {
             Drive<CDlgEditUx>([](CDlgEditUx& d) {
                 // Row 0 must differ from the current super class; otherwise the bytes would not
                 // change and the edit would fail the checks below.
                 d.list()->setCurrentIndex(0);
                 Press(d, "Save");
             });
             QTest::mouseClick(p.overview->editButton(OverviewPage::kSuperClass), Qt::LeftButton);
         },
         [] { return std::u16string(u"Change super class"); }},
        {"major version",
         [&](Pages& p) {
             // This editor is driven as a plain QDialog, so its input is found by widget type. The
             // value typed has to differ from the sample's major version.
             Drive<QDialog>([](QDialog& d) {
                 d.findChild<QLineEdit*>()->setText("49");
                 Press(d, "Save");
             });
             QTest::mouseClick(p.overview->editButton(OverviewPage::kMajorVersion), Qt::LeftButton);
         },
         [] { return std::u16string(u"Change major version"); }},
        {"add interface",
         [&](Pages& p) {
             Drive<CDlgEditUx>([this](CDlgEditUx& d) {
                 // Picks an interface the class already lists, so the edit adds a second entry for
                 // it; the expected name shows it is java/lang/Runnable.
                 d.list()->setCurrentIndex(d.list()->RowOf(Class().Interfaces().front()));
                 Press(d, "Save");
             });
             p.overview->RunCommand(command::kInterfaceAdd);
         },
         [] { return std::u16string(u"Add interface java/lang/Runnable"); }},
        {"delete interface",
         [&](Pages& p) {
             Select(*p.overview->interfacesList(), 1);
             p.overview->RunCommand(command::kInterfaceDelete);
         },
         [] { return std::u16string(u"Delete interface java/io/Serializable"); },
         u"Deleted interface java/io/Serializable. Ctrl+Z undoes it."},
        {"delete class attribute",
         [&](Pages& p) {
             Select(*p.overview->attributesList(), RowOf(*p.overview->attributesList(), u"SourceFile"));
             p.overview->RunCommand(command::kAttributeDelete);
         },
         [] { return std::u16string(u"Delete attribute SourceFile of class"); },
         u"Deleted attribute SourceFile of class. Ctrl+Z undoes it."},
        {"SourceFile chooser",
         [&](Pages& p) {
             Select(*p.overview->attributesList(), RowOf(*p.overview->attributesList(), u"SourceFile"));
             Drive<CDlgEditUx>([this](CDlgEditUx& d) {
                 // Points the attribute at a Utf8 that is already in the pool, so the edit needs
                 // no new constant.
                 d.list()->setCurrentIndex(d.list()->RowOf(Utf8(u"run")));
                 Press(d, "Save");
             });
             p.overview->RunCommand(command::kAttributeEdit);
         },
         [] { return std::u16string(u"Edit attribute SourceFile of class"); }},
        {"InnerClasses editor: a row added",
         [&](Pages& p) {
             Select(*p.overview->attributesList(), RowOf(*p.overview->attributesList(), u"InnerClasses"));
             Drive<CDlgEditInnerClasses>([](CDlgEditInnerClasses& d) {
                 QTest::mouseClick(d.addButton(), Qt::LeftButton);
                 Press(d, "Save");
             });
             p.overview->RunCommand(command::kAttributeEdit);
         },
         [] { return std::u16string(u"Edit attribute InnerClasses of class"); }},
        {"add EnclosingMethod, whose name the pool lacks",
         [&](Pages& p) {
             // Two dialogs open in turn, first the attribute chooser and then the editor for its
             // contents, and the drivers are queued in that order. The attribute name has to be
             // added to the pool as part of the same command, so one undo must remove both.
             Drive<CDlgAddAttribute>([](CDlgAddAttribute& d) {
                 d.list()->setCurrentIndex(d.list()->findText("EnclosingMethod"));
                 Press(d, "Add");
             });
             Drive<CDlgEditRef>([](CDlgEditRef& d) { Press(d, "Save"); });
             p.overview->RunCommand(command::kAttributeAdd);
         },
         [] { return std::u16string(u"Add attribute EnclosingMethod to class"); }},
        {"edit Utf8 constant",
         [&](Pages& p) {
             // The index is noted before the edit because the expected command name contains it.
             edited_constant = SelectFirstUtf8(*p.pool, Class().Pool());
             Drive<CDlgEditUtf8>([](CDlgEditUtf8& d) {
                 d.textEdit()->setPlainText("renamed");
                 Press(d, "Save");
             });
             p.pool->RunCommand(command::kCpEditItem);
         },
         [&] { return u"Edit constant " + Hex4(edited_constant); }},
        {"add Integer constant",
         [&](Pages& p) {
             // Taken before the add: the new constant is expected at the index equal to the old
             // size. With a size of 40 the name would end in 0028.
             pool_size = Class().Pool().size();
             Drive<CDlgAddCPItem>([](CDlgAddCPItem& d) {
                 d.kindList()->setCurrentIndex(d.kindList()->findText("CONSTANT_Integer"));
                 Press(d, "Add");
             });
             // The second dialog asks for the value and is saved with what it shows at first.
             Drive<QDialog>([](QDialog& d) { Press(d, "Save"); });
             p.pool->RunCommand(command::kCpAddItem);
         },
         [&] { return u"Add constant " + Hex4(pool_size); }},
        {"method flags",
         [&](Pages& p) {
             Select(*p.methods->membersList(), MemberRow(*p.methods->membersList(), u"twice(int)"));
             Drive<CDlgEditFlags>([](CDlgEditFlags& d) {
                 // Selecting all makes the typed digit replace the old text instead of extending
                 // it. For a method, 9 is public (1) plus static (8).
                 d.rawEdit()->selectAll();
                 QTest::keyClicks(d.rawEdit(), "9");
                 Press(d, "Save");
             });
             QTest::mouseClick(p.methods->editButton(MemberPage::kAccessFlags), Qt::LeftButton);
         },
         [] { return std::u16string(u"Change access flags of method twice(int)"); }},
        {"delete method",
         [&](Pages& p) {
             Select(*p.methods->membersList(), MemberRow(*p.methods->membersList(), u"main(String[])"));
             p.methods->RunCommand(command::kMethodDelete);
         },
         [] { return std::u16string(u"Delete method main(String[])"); },
         u"Deleted method main(String[]). Ctrl+Z undoes it."},
        {"rename field",
         [&](Pages& p) {
             Select(*p.fields->membersList(), MemberRow(*p.fields->membersList(), u"scale : float"));
             Drive<CDlgEditUx>([this](CDlgEditUx& d) {
                 // The command is expected to carry the old name, scale, although the field is
                 // called ratio by the time the name is compared.
                 d.list()->setCurrentIndex(d.list()->RowOf(Utf8(u"ratio")));
                 Press(d, "Save");
             });
             QTest::mouseClick(p.fields->editButton(MemberPage::kName), Qt::LeftButton);
         },
         [] { return std::u16string(u"Rename field scale"); }},
        {"method descriptor",
         [&](Pages& p) {
             Select(*p.methods->membersList(), MemberRow(*p.methods->membersList(), u"run()"));
             Drive<CDlgEditUx>([this](CDlgEditUx& d) {
                 // As with the rename, the history must show the method as it was before the edit,
                 // run(), not with its new int parameter.
                 d.list()->setCurrentIndex(d.list()->RowOf(Utf8(u"(I)I")));
                 Press(d, "Save");
             });
             QTest::mouseClick(p.methods->editButton(MemberPage::kDescriptor), Qt::LeftButton);
         },
         [] { return std::u16string(u"Change descriptor of method run()"); }},
        {"add field",
         [&](Pages& p) {
             Drive<CDlgEditRef>([this](CDlgEditRef& d) {
                 // Name and descriptor both come from existing constants. The sample already has a
                 // float field called scale; a class file tells fields apart by name and
                 // descriptor together, so an int one can stand beside it.
                 d.firstList()->setCurrentIndex(d.firstList()->RowOf(Utf8(u"scale")));
                 d.secondList()->setCurrentIndex(d.secondList()->RowOf(Utf8(u"I")));
                 Press(d, "Save");
             });
             p.fields->RunCommand(command::kFieldAdd);
         },
         [] { return std::u16string(u"Add field scale"); }},
        {"delete field attribute",
         [&](Pages& p) {
             SelectMemberAttribute(*p.fields, u"MAX : int", u"ConstantValue");
             p.fields->RunCommand(command::kAttributeDelete);
         },
         [] { return std::u16string(u"Delete attribute ConstantValue of field MAX"); },
         u"Deleted attribute ConstantValue of field MAX. Ctrl+Z undoes it."},
        {"ConstantValue chooser",
         [&](Pages& p) {
             SelectMemberAttribute(*p.fields, u"MAX : int", u"ConstantValue");
             Drive<CDlgEditAttrConstantValue>([](CDlgEditAttrConstantValue& d) {
                 // The first choice has to be a constant other than the current one, or nothing
                 // would change.
                 d.list()->setCurrentIndex(0);
                 Press(d, "Save");
             });
             p.fields->RunCommand(command::kAttributeEdit);
         },
         [] { return std::u16string(u"Edit attribute ConstantValue of field MAX"); }},
        {"add Deprecated to a method",
         [&](Pages& p) {
             Select(*p.methods->membersList(), MemberRow(*p.methods->membersList(), u"run()"));
             Drive<CDlgAddAttribute>([](CDlgAddAttribute& d) {
                 d.list()->setCurrentIndex(d.list()->findText("Deprecated"));
                 Press(d, "Add");
             });
             p.methods->RunCommand(command::kAttributeAdd);
         },
         [] { return std::u16string(u"Add attribute Deprecated to method run()"); }},
        {"Exceptions editor: the one class deleted",
         [&](Pages& p) {
             SelectMemberAttribute(*p.methods, u"main(String[])", u"Exceptions");
             Drive<CDlgEditAttrExceptions>([](CDlgEditAttrExceptions& d) {
                 // Deleting the only class empties the list but is still an edit of the attribute,
                 // not its removal, as the expected name shows.
                 d.list()->SelectRow(0);
                 QTest::mouseClick(d.deleteButton(), Qt::LeftButton);
                 Press(d, "Save");
             });
             p.methods->RunCommand(command::kAttributeEdit);
         },
         [] { return std::u16string(u"Edit attribute Exceptions of method main(String[])"); }},
        {"LocalVariableTable editor: a new name, which the pool lacks",
         [&](Pages& p) {
             Drive<CDlgEditLocalVariableTable>([](CDlgEditLocalVariableTable& d) {
                 // The name is typed in entry editing mode and the dialog's Save is pressed
                 // without saving the entry first, so Save itself must take over the pending
                 // entry. It must also add the missing Utf8 within the same command.
                 QTest::mouseClick(d.editEntryButton(), Qt::LeftButton);
                 QLineEdit* name = d.field(CDlgEditLocalVariableTable::kName);
                 name->selectAll();
                 QTest::keyClicks(name, "self");
                 Press(d, "Save");
             });
             // The table belongs to the Code attribute rather than to the method directly, so the
             // editor is opened by a direct call instead of through a list selection.
             EditAttribute(context_, p.methods.get(), &LocalVariablesOfRun());
         },
         [] { return std::u16string(u"Edit attribute LocalVariableTable of the code of method run()"); }},
    };
    // Each edit goes through the same cycle: edit, check the single command, undo, compare, redo,
    // compare.
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.title);
        // A fresh sample for each edit keeps rows, pool indexes and history independent of the
        // edits before it. SourceFile, for example, is deleted by one edit and edited by the next.
        LoadSample();
        Pages pages = MakePages();
        // Clears the message left by the previous edit, since edits other than deletes are
        // expected to leave it empty.
        status_.clear();
        const Bytes before = Now();
        edit.run(pages);
        EXPECT_TRUE(ui_.dialog_drivers.empty());
        EXPECT_TRUE(ui_.MessageTexts().empty());
        // The full list is compared, not just the last name, so an edit that splits into two
        // commands, such as one for a new constant and one for its use, fails.
        EXPECT_EQ(context_.document.CommandNames(), std::vector<std::u16string>{edit.name()});
        EXPECT_EQ(context_.document.UndoName(), edit.name());
        EXPECT_EQ(status_, edit.status);
        EXPECT_TRUE(Class().Modified());
        const Bytes after = Now();
        // Without a real change the undo and redo comparisons would pass while proving nothing,
        // hence the fatal check. It ends the whole test, including the edits still to come.
        ASSERT_NE(after, before);
        ASSERT_TRUE(context_.document.Undo());
        EXPECT_EQ(Now(), before);
        // Undoing back to the loaded state must also clear the modified mark, not only restore the
        // bytes.
        EXPECT_FALSE(Class().Modified());
        ASSERT_TRUE(context_.document.Redo());
        EXPECT_EQ(Now(), after);
        // The interaction object lives on into the next edit, so its recorded prompts are dropped
        // here.
        ui_.prompts.clear();
    }
}

TEST_F(EditUndoTest, CancelledEditorsLeaveNoCommandToUndo) {
    // Most entries change something inside the dialog before leaving it, to show that work in
    // progress stays in the dialog. Cancel buttons and the Escape key are both covered.
    const std::function<void(Pages&)> cancelled[] = {
        [&](Pages& p) {
            Drive<CDlgEditFlags>([](CDlgEditFlags& d) {
                QTest::mouseClick(d.boxes()[4], Qt::LeftButton);
                Press(d, "Cancel");
            });
            QTest::mouseClick(p.overview->editButton(OverviewPage::kAccessFlags), Qt::LeftButton);
        },
        [&](Pages& p) {
            Select(*p.overview->attributesList(), RowOf(*p.overview->attributesList(), u"InnerClasses"));
            Drive<CDlgEditInnerClasses>([](CDlgEditInnerClasses& d) {
                QTest::mouseClick(d.addButton(), Qt::LeftButton);
                QTest::mouseClick(d.addButton(), Qt::LeftButton);
                QTest::keyClick(&d, Qt::Key_Escape);
            });
            p.overview->RunCommand(command::kAttributeEdit);
        },
        [&](Pages& p) {
            SelectMemberAttribute(*p.methods, u"main(String[])", u"Exceptions");
            Drive<CDlgEditAttrExceptions>([](CDlgEditAttrExceptions& d) {
                d.list()->SelectRow(0);
                QTest::mouseClick(d.deleteButton(), Qt::LeftButton);
                Press(d, "Cancel");
            });
            p.methods->RunCommand(command::kAttributeEdit);
        },
        [&](Pages& p) {
            Drive<CDlgEditLocalVariableTable>([](CDlgEditLocalVariableTable& d) {
                QTest::mouseClick(d.editEntryButton(), Qt::LeftButton);
                QLineEdit* name = d.field(CDlgEditLocalVariableTable::kName);
                name->selectAll();
                QTest::keyClicks(name, "never");
                // The entry is committed inside the dialog and another row is added, yet the outer
                // Cancel must still discard both, along with the new name.
                QTest::mouseClick(d.saveEntryButton(), Qt::LeftButton);
                QTest::mouseClick(d.addButton(), Qt::LeftButton);
                Press(d, "Cancel");
            });
            EditAttribute(context_, p.methods.get(), &LocalVariablesOfRun());
        },
        [&](Pages& p) {
            Drive<CDlgAddCPItem>([](CDlgAddCPItem& d) {
                d.kindList()->setCurrentIndex(d.kindList()->findText("CONSTANT_Long"));
                Press(d, "Add");
            });
            // The kind was already accepted in the first dialog, so cancelling the value must
            // leave the pool untouched. A Long would take two pool slots.
            Drive<QDialog>([](QDialog& d) { Press(d, "Cancel"); });
            p.pool->RunCommand(command::kCpAddItem);
        },
        [&](Pages& p) {
            SelectFirstUtf8(*p.pool, Class().Pool());
            Drive<CDlgEditUtf8>([](CDlgEditUtf8& d) {
                d.textEdit()->setPlainText("never");
                Press(d, "Cancel");
            });
            p.pool->RunCommand(command::kCpEditItem);
        },
        [&](Pages& p) {
            Drive<CDlgAddAttribute>([](CDlgAddAttribute& d) {
                d.list()->setCurrentIndex(d.list()->findText("EnclosingMethod"));
                Press(d, "Add");
            });
            // Escape comes after the attribute type was chosen; its name must not remain behind in
            // the pool.
            Drive<CDlgEditRef>([](CDlgEditRef& d) { QTest::keyClick(&d, Qt::Key_Escape); });
            p.overview->RunCommand(command::kAttributeAdd);
        },
        [&](Pages& p) {
            Drive<CDlgEditRef>([](CDlgEditRef& d) { Press(d, "Cancel"); });
            p.methods->RunCommand(command::kMethodAdd);
        },
        [&](Pages& p) {
            // Saved as it was: no command either.
            Select(*p.methods->membersList(), MemberRow(*p.methods->membersList(), u"run()"));
            // Unlike the others this one presses Save, so the editor has to notice that the flags
            // are unchanged.
            Drive<CDlgEditFlags>([](CDlgEditFlags& d) { Press(d, "Save"); });
            QTest::mouseClick(p.methods->editButton(MemberPage::kAccessFlags), Qt::LeftButton);
        },
    };
    for (std::size_t i = 0; i < std::size(cancelled); ++i) {
        SCOPED_TRACE(i);
        LoadSample();
        Pages pages = MakePages();
        const Bytes before = Now();
        // Checked apart from the bytes so that a constant left behind by a cancelled editor is
        // reported as exactly that.
        const std::size_t pool_size = Class().Pool().size();
        cancelled[i](pages);
        EXPECT_TRUE(ui_.dialog_drivers.empty());
        EXPECT_EQ(Now(), before);
        EXPECT_EQ(Class().Pool().size(), pool_size);
        // Three views of the same rule: nothing to undo, an empty history and a class not marked
        // as modified.
        EXPECT_FALSE(context_.document.CanUndo());
        EXPECT_TRUE(context_.document.CommandNames().empty());
        EXPECT_FALSE(Class().Modified());
        ui_.prompts.clear();
    }
}

// After a delete the page selects the row that moved up, or the new last row.
TEST_F(EditUndoTest, DeletesKeepASelectionAndUndoBringsTheMemberBack) {
    // Works on the sample the fixture has already loaded; both deletes below stay in one history.
    Pages pages = MakePages();
    ListView& members = *pages.methods->membersList();
    // A copy of the original rows, kept for the comparisons after the deletes and after the undo.
    const std::vector<std::u16string> rows = Rows(members);
    const int last = static_cast<int>(rows.size()) - 1;
    Select(members, last);
    pages.methods->RunCommand(command::kMethodDelete);
    // With five methods, deleting row 4 leaves rows 0 to 3, so row 3 must be selected.
    EXPECT_EQ(members.SelectedRow(), last - 1);
    Select(members, 0);
    pages.methods->RunCommand(command::kMethodDelete);
    // The next method moves up into row 0, so the selected index stays the same while the member
    // under it changes.
    EXPECT_EQ(members.SelectedRow(), 0);
    // One row is gone from each end: from a, b, c, d the list must show b, c.
    EXPECT_EQ(Rows(members), std::vector<std::u16string>(rows.begin() + 1, rows.end() - 1));
    // Position 0 is the state before the first command, so this takes back both deletes in one
    // step.
    ASSERT_TRUE(context_.document.GoTo(0));
    // The history was moved on the document rather than through the page, so the page is refreshed
    // before its rows are read.
    pages.methods->Refresh();
    EXPECT_EQ(Rows(members), rows);
}

}  // namespace
}  // namespace vel
