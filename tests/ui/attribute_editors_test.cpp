// The attribute list commands and the attribute editors on a javac-built class, driven through the
// interaction seam as a person would work them: every editor saved without a change, cancelled
// and escaped leaves the class byte for byte as it was; what the user changes is saved, reloads
// and runs.

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cstring>

#include "base/text_convert.h"
#include "model/attribute_types.h"
#include "text/attribute_editor_text.h"
#include "text/attribute_editors.h"
#include "text/utf8_text.h"
#include "ui/code/code_dialog.h"
#include "ui/common/menu_resources.h"
#include "ui/common/qt_user_interaction.h"
#include "ui/common/row_text_model.h"
#include "ui/editors/access_flags_dialog.h"
#include "ui/editors/add_attribute_dialog.h"
#include "ui/editors/attribute_list_ops.h"
#include "ui/editors/chooser_combo.h"
#include "ui/editors/constant_value_dialog.h"
#include "ui/editors/edit_ref_dialog.h"
#include "ui/editors/edit_ux_dialog.h"
#include "ui/editors/exceptions_dialog.h"
#include "ui/editors/inner_classes_dialog.h"
#include "ui/editors/local_variable_table_dialog.h"
#include "ui/main/list_window.h"
#include "ui/main/member_page.h"
#include "ui/main/overview_page.h"
#include "page_fixture.h"
#include "scripted_interaction.h"

namespace vel {
namespace {

using test::PageTest;
using Driver = std::function<int(ModalDialog)>;

template <typename Dialog>
Dialog& As(ModalDialog handle) {
    // The cast says which dialog the script expects, so one that opens out of turn is reported as
    // a failure.
    auto* dialog = dynamic_cast<Dialog*>(&DialogOf(handle));
    EXPECT_TRUE(dialog) << "another dialog than expected";
    return *dialog;
}

// Shows the dialog, as exec() would, so that keys reach it.
void Show(QDialog& dialog) {
    dialog.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
}

// A click on a disabled button does nothing. The result is what a script hands back in place of
// exec(); after a button that leaves the dialog open, callers ignore it.
int Click(QDialog& dialog, QPushButton* button) {
    button->click();
    return dialog.result();
}

// Without a target the key goes to the dialog itself, as for Escape. With one, such as a list or
// an edit, it goes there first and reaches the dialog only if that widget lets it through.
int Key(QDialog& dialog, QWidget* target, Qt::Key key) {
    Show(dialog);
    QTest::keyClick(target ? target : &dialog, key);
    return dialog.result();
}

// The "Add Attribute" dialog choosing `name`.
Driver AddKind(const char* name) {
    // Only the pointer is copied into the script, which runs later, so the name must outlive it.
    // The callers pass string literals.
    return [name](ModalDialog handle) {
        auto& dialog = As<CDlgAddAttribute>(handle);
        EXPECT_EQ(dialog.windowTitle(), QString("Add Attribute"));
        dialog.list()->setCurrentIndex(dialog.list()->findText(QString::fromLatin1(name)));
        return Click(dialog, dialog.addButton());
    };
}

// The ways in which a scripted editor is left. Each script decides how it carries one out: the
// ConstantValue script saves by key, the index chooser by button.
enum class Close { kSave, kCancel, kEscape };

// The ConstantValue chooser: checks that the row of `expect_selected` is selected, selects the row
// of `choose` when given, and closes as asked.
Driver ConstantValue(std::uint16_t expect_selected, std::optional<std::uint16_t> choose, Close close) {
    // Everything is captured by copy, because the script runs long after this function has
    // returned.
    return [=](ModalDialog handle) {
        auto& dialog = As<CDlgEditAttrConstantValue>(handle);
        EXPECT_EQ(dialog.windowTitle(), QString("Edit ConstantValue attribute"));
        // Compares constant pool indexes, not rows, so the check holds however the list is sorted
        // or filtered.
        EXPECT_EQ(dialog.list()->ChosenIndex(), std::optional(expect_selected));
        if (choose) {
            // RowOf gives a negative number for an index that is not offered; selecting that would
            // clear the selection instead of choosing a constant.
            EXPECT_GE(dialog.list()->RowOf(*choose), 0);
            dialog.list()->setCurrentIndex(dialog.list()->RowOf(*choose));
        }
        switch (close) {
        case Close::kSave: return Key(dialog, dialog.list(), Qt::Key_Return);  // Enter presses "Save"
        case Close::kCancel: return Click(dialog, dialog.cancelButton());
        case Close::kEscape: return Key(dialog, nullptr, Qt::Key_Escape);
        }
        return 0;
    };
}

// The index chooser: checks the preselected index, selects the row of `choose` when given and
// saves; or cancels.
Driver ChooseIndexRow(std::uint16_t expect_selected, std::optional<std::uint16_t> choose, Close close = Close::kSave) {
    // Any way of closing other than kSave, kCancel included, is done with Escape here.
    return [=](ModalDialog handle) {
        auto& dialog = As<CDlgEditUx>(handle);
        EXPECT_EQ(dialog.list()->ChosenIndex(), std::optional(expect_selected));
        if (choose) {
            EXPECT_GE(dialog.list()->RowOf(*choose), 0);
            dialog.list()->setCurrentIndex(dialog.list()->RowOf(*choose));
        }
        if (close == Close::kSave) return Click(dialog, dialog.saveButton());
        return Key(dialog, nullptr, Qt::Key_Escape);
    };
}

// Gives each test a loaded class, a queue of dialog scripts and shortcuts into the class. A test
// queues one script for each dialog it expects, in the order of opening, and then runs the
// command.
class AttributeEditorsTest : public PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        // The base may have skipped or failed the setup, and then there may be no class to work
        // on, so nothing more is touched.
        if (IsSkipped() || HasFatalFailure()) return;
        // From here on dialogs and message boxes that go through the context are answered by the
        // scripts instead of a person.
        context_.interaction = &interaction_;
        owner_.resize(300, 200);
    }
    void TearDown() override {
        // Expectations inside a script run only if its dialog opens, so a leftover script would
        // mean that they were silently passed over.
        EXPECT_TRUE(interaction_.dialog_drivers.empty()) << "a scripted dialog did not open";
    }
    CClassFile& Class() { return *context_.document.Class(); }
    std::vector<std::uint8_t> Bytes() { return *Class().Serialize(); }
    // A member holds only the index of its name, so each name is read from the pool and compared
    // as text. If none matches, a failure is recorded and the first member is returned, since a
    // reference has to refer to something.
    field_info& Member(MemberList& members, std::u16string_view name) {
        for (auto& member : members) {
            if (Utf8EntryText(Utf8At(Class().Pool(), member->NameIndex())) == std::u16string(name)) return *member;
        }
        ADD_FAILURE() << "no such member";
        return *members.front();
    }
    // Gives the first attribute of the kind or null. The pointer belongs to the list and is good
    // only while the attribute stays in it.
    static attribute_info* Find(AttributeList& attributes, AttributeKind kind) {
        for (auto& attribute : attributes) {
            if (attribute->Kind() == kind) return attribute.get();
        }
        return nullptr;
    }
    CAttrCode& CodeOf(std::u16string_view method) {
        // Goes from the method to its Code attribute and on to the body, so it must be called only
        // for a method that has code.
        return *Find(Member(Class().Methods(), method).Attributes(), kAttrCode)->BodyAs<CAttrCode>();
    }
    // The message boxes shown so far, as "caption: text".
    std::vector<std::u16string> Messages() {
        // Other prompts that the interaction recorded are left out, so an empty result means that
        // no message box was shown.
        std::vector<std::u16string> messages;
        for (const auto& prompt : interaction_.prompts) {
            if (prompt.kind == test::ScriptedInteraction::Prompt::kMessage) messages.push_back(prompt.caption + u": " + prompt.text);
        }
        return messages;
    }
    // Expects the class unchanged: its bytes and its modified flag.
    void ExpectUnchanged(const std::vector<std::uint8_t>& before) {
        // Both checks are needed: storing an equal value keeps the bytes but may raise the flag,
        // and a change that goes unreported keeps the flag but alters the bytes.
        EXPECT_EQ(Bytes(), before);
        EXPECT_FALSE(Class().Modified());
    }

    test::ScriptedInteraction interaction_;
    QWidget owner_;
};

// Four values times three ways of closing make twelve passes. The editor must show even a value it
// could not have offered itself, and must not replace it by a valid one on Save.
TEST_F(AttributeEditorsTest, ConstantValueSavedUnchangedCancelledOrEscapedChangesNothing) {
    attribute_info& attribute = *Find(Member(Class().Fields(), u"MAX").Attributes(), kAttrConstantValue);
    auto& body = *attribute.BodyAs<CAttrU16>();
    const std::uint16_t javac_value = body.Value();
    // The name index of a field points to a Utf8 entry, which is a real entry but never a valid
    // ConstantValue.
    const std::uint16_t utf8 = Class().Fields().front()->NameIndex();
    const auto beyond = static_cast<std::uint16_t>(Class().Pool().size() + 7);
    // The value javac wrote, NULL, an entry of the wrong kind, an index beyond the pool.
    for (std::uint16_t value : {javac_value, std::uint16_t{0}, utf8, beyond}) {
        for (Close close : {Close::kSave, Close::kCancel, Close::kEscape}) {
            SCOPED_TRACE(testing::Message() << "value " << value << " close " << static_cast<int>(close));
            body.SetValue(value);
            // Cleared after the test's own change, so that the check below sees only what the
            // editor does.
            Class().SetModified(false);
            const auto before = Bytes();
            interaction_.dialog_drivers.push_back(ConstantValue(value, std::nullopt, close));
            EditAttribute(context_, &owner_, &attribute);
            ExpectUnchanged(before);
            EXPECT_EQ(body.Value(), value);
        }
    }
    EXPECT_TRUE(Messages().empty());
    // Choosing another constant stores it.
    const std::uint16_t big = Find(Member(Class().Fields(), u"BIG").Attributes(), kAttrConstantValue)->BodyAs<CAttrU16>()->Value();
    // The loop ended with the index beyond the pool still stored, so that is what the editor must
    // preselect now.
    interaction_.dialog_drivers.push_back(ConstantValue(beyond, big, Close::kSave));
    EditAttribute(context_, &owner_, &attribute);
    EXPECT_EQ(body.Value(), big);
    EXPECT_TRUE(Class().Modified());
}

// Five of the calls must open nothing at all, and the sixth must show a single error message and
// change nothing.
TEST_F(AttributeEditorsTest, KindsWithoutEditorAndMismatchedBodiesOpenNothing) {
    AttributeList& attributes = Class().Attributes();
    ConstantPool& pool = Class().Pool();
    // Named by a Class entry, by "Synthetic" and "LineNumberTable": no dialog (none is scripted).
    const std::uint16_t class_entry = Class().ThisClass();
    attributes.push_back(std::make_unique<attribute_info>(nullptr, &pool, class_entry, std::make_unique<CAttrU16>(nullptr, 1)));
    for (AttributeKind kind : {kAttrSynthetic, kAttrDeprecated}) attributes.push_back(AttributeFromKind(kind, pool, nullptr));
    attribute_info& lines = *Find(CodeOf(u"run").Attributes(), kAttrLineNumberTable);
    // A body of another class than its name needs (renamed after reading).
    attributes.push_back(std::make_unique<attribute_info>(nullptr, &pool, FindOrAddUtf8(pool, u"Exceptions", nullptr),
                                                          std::make_unique<CAttrU16>(nullptr, 1)));
    Class().SetModified(false);
    const auto before = Bytes();
    // Four attributes were appended. This covers the first three of them, the one named by a Class
    // entry, Synthetic and Deprecated; the last, with the mismatched body, follows on its own.
    for (std::size_t i = attributes.size() - 4; i < attributes.size() - 1; ++i) EditAttribute(context_, &owner_, attributes[i].get());
    EditAttribute(context_, &owner_, &lines);
    EditAttribute(context_, &owner_, nullptr);
    EXPECT_TRUE(Messages().empty());
    // Queued only now, because the calls above must not show a message that would need an answer.
    interaction_.message_answers = {MessageAnswer::kOk};
    EditAttribute(context_, &owner_, attributes.back().get());
    EXPECT_EQ(Messages(), std::vector<std::u16string>{u"Error: #ERROR# Attribute name or type mismatch"});
    ExpectUnchanged(before);
}

// Adds seven kinds in turn to one field, checks the list in memory, and then checks that the saved
// class reads back with the same attributes in the same order.
TEST_F(AttributeEditorsTest, AddEachKindThenSaveAndReload) {
    field_info& field = Member(Class().Fields(), u"scale");
    const std::uint16_t max_value = Find(Member(Class().Fields(), u"MAX").Attributes(), kAttrConstantValue)->BodyAs<CAttrU16>()->Value();
    AttributeList& attributes = field.Attributes();
    const std::size_t count = attributes.size();
    struct Case {
        const char* kind;
        Driver editor;  // none for the kinds without an editor
    };
    // The scripts use the comma operator to do two steps and return the result of the last.
    // InnerClasses adds one row and saves, so it ends with 1 entry; LocalVariableTable adds one
    // and escapes, so it ends with 0.
    const Case cases[] = {
        {"Synthetic", nullptr},
        {"Deprecated", nullptr},
        {"ConstantValue", ConstantValue(0, max_value, Close::kSave)},
        {"Exceptions", [](ModalDialog h) { auto& d = As<CDlgEditAttrExceptions>(h); return Click(d, d.saveButton()); }},
        {"InnerClasses", [](ModalDialog h) { auto& d = As<CDlgEditInnerClasses>(h); return Click(d, d.addButton()), Click(d, d.saveButton()); }},
        // A table stays however its editor is closed; Escape drops the rows added in it.
        {"LocalVariableTable", [](ModalDialog h) { auto& d = As<CDlgEditLocalVariableTable>(h); return Click(d, d.addButton()), Key(d, nullptr, Qt::Key_Escape); }},
        // The Code editor closed at once leaves an empty Code attribute.
        {"Code", [](ModalDialog h) { auto& d = As<CDlgCode>(h); return Key(d, nullptr, Qt::Key_Escape); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Cleared in each pass, so that a raised flag can only come from the add of this kind.
        Class().SetModified(false);
        interaction_.dialog_drivers.push_back(AddKind(c.kind));
        // A kind without an editor opens one dialog only. A second script would stay in the queue
        // and shift all that follow.
        if (c.editor) interaction_.dialog_drivers.push_back(c.editor);
        EXPECT_TRUE(AddAttribute(context_, &owner_, attributes));
        EXPECT_TRUE(Class().Modified());
        // The plain ASCII name is widened character by character to UTF-16 for the comparison.
        EXPECT_EQ(Utf8EntryText(Utf8At(Class().Pool(), attributes.back()->NameIndex())), std::u16string(c.kind, c.kind + std::strlen(c.kind)));
    }
    EXPECT_TRUE(Messages().empty());
    ASSERT_EQ(attributes.size(), count + std::size(cases));
    // New attributes go to the end in the order of the table, so the offset from the old count is
    // the row of the table: 2 is ConstantValue, 4 InnerClasses, 5 LocalVariableTable.
    EXPECT_EQ(attributes[count + 2]->BodyAs<CAttrU16>()->Value(), max_value);
    EXPECT_EQ(attributes[count + 4]->BodyAs<CAttrInnerClasses>()->items().size(), 1u);
    EXPECT_EQ(attributes[count + 5]->BodyAs<CAttrLocalVariableTable>()->items().size(), 0u);

    const auto saved = Bytes();
    CClassFile reloaded(context_.logger.get());
    ASSERT_TRUE(reloaded.LoadFromBytes(saved, u"Sample.class"));
    // Writing the reloaded class must give the same bytes, which shows that nothing was lost or
    // normalized on the way in.
    EXPECT_EQ(*reloaded.Serialize(), saved);
    std::vector<AttributeKind> kinds;
    for (const auto& field_again : reloaded.Fields()) {
        if (Utf8EntryText(Utf8At(reloaded.Pool(), field_again->NameIndex())) != u"scale") continue;
        for (const auto& attribute : field_again->Attributes()) kinds.push_back(attribute->Kind());
    }
    // Attributes the field already had come first, so only the last seven are compared.
    EXPECT_EQ(std::vector<AttributeKind>(kinds.end() - 7, kinds.end()),
              (std::vector<AttributeKind>{kAttrSynthetic, kAttrDeprecated, kAttrConstantValue, kAttrExceptions,
                                          kAttrInnerClasses, kAttrLocalVariableTable, kAttrCode}));
    EXPECT_TRUE(attributes.back()->BodyAs<CAttrCode>()->Code().empty());
}

// Five adds are left at different points: three in the kind list and two in the editor after it.
// The last two matter most, since by then the attribute and its name have to be taken back.
TEST_F(AttributeEditorsTest, AddCancelledAnywhereLeavesTheClassAsItWas) {
    AttributeList& attributes = Class().Attributes();
    Class().SetModified(false);
    const auto before = Bytes();
    const std::size_t pool_size = Class().Pool().size();
    // Cancel and Escape in "Add Attribute"; Cancel and Escape in the chooser of a new ConstantValue,
    // whose name the pool did not have.
    interaction_.dialog_drivers.push_back([](ModalDialog h) { auto& d = As<CDlgAddAttribute>(h); return Click(d, d.cancelButton()); });
    interaction_.dialog_drivers.push_back([](ModalDialog h) { auto& d = As<CDlgAddAttribute>(h); return Key(d, nullptr, Qt::Key_Escape); });
    // A kind is chosen here before Cancel, which shows that the choice alone adds nothing.
    interaction_.dialog_drivers.push_back([](ModalDialog h) {
        auto& d = As<CDlgAddAttribute>(h);
        d.list()->setCurrentIndex(d.list()->findText("ConstantValue"));
        return Click(d, d.cancelButton());
    });
    for (Close close : {Close::kCancel, Close::kEscape}) {
        interaction_.dialog_drivers.push_back(AddKind("ConstantValue"));
        interaction_.dialog_drivers.push_back(ConstantValue(0, std::nullopt, close));
    }
    // Seven scripts serve the five calls: one each for the first three, then a kind list and a
    // chooser for each of the last two.
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(AddAttribute(context_, &owner_, attributes));
    ExpectUnchanged(before);
    EXPECT_EQ(Class().Pool().size(), pool_size);
}

TEST_F(AttributeEditorsTest, AddingAnAttributeWhoseNameThePoolLacksAppendsTheName) {
    const std::size_t pool_size = Class().Pool().size();
    // FindUtf8 gives 0 when the text is missing. Without this condition the size check below would
    // prove nothing.
    ASSERT_EQ(FindUtf8(Class().Pool(), u"Synthetic"), 0);
    interaction_.dialog_drivers.push_back(AddKind("Synthetic"));
    EXPECT_TRUE(AddAttribute(context_, &owner_, Class().Attributes()));
    EXPECT_EQ(Class().Pool().size(), pool_size + 1);
    // The old size of the pool is the index of the entry appended to it.
    EXPECT_EQ(Class().Attributes().back()->NameIndex(), pool_size);
    EXPECT_EQ(Class().Attributes().back()->Body()->Size(), 0u);
    EXPECT_TRUE(Class().Modified());
}

// Takes a plain list view through the list commands: row texts, no selection, viewing, and
// deleting from both ends.
TEST_F(AttributeEditorsTest, ListRowsDeleteAndView) {
    AttributeList& attributes = Class().Attributes();
    ListView list;
    std::vector<std::u16string> rows = AttributeListRows(attributes, Class().Pool());
    ASSERT_EQ(rows.size(), Dump().attributes.size());
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i], Dump().attributes[i].name);
    // The name index points to a Class entry instead of a Utf8 one, so the row can only show the
    // error text.
    attributes.push_back(std::make_unique<attribute_info>(nullptr, &Class().Pool(), Class().ThisClass(),
                                                          std::make_unique<CAttrU16>(nullptr, 1)));
    EXPECT_EQ(AttributeListRows(attributes, Class().Pool()).back(), u"#VEL#: error");
    // The model reads this vector by reference, so it is refilled to include the attribute just
    // appended. It is not refilled after the deletes below, which is why those compare the
    // attribute list itself.
    rows = AttributeListRows(attributes, Class().Pool());
    RowTextModel model([&] { return static_cast<int>(rows.size()); },
                       [&](int row) -> std::u16string_view { return rows[static_cast<std::size_t>(row)]; });
    list.setModel(&model);

    EXPECT_FALSE(HasEditor(list, attributes));  // nothing selected
    EXPECT_FALSE(DeleteSelectedAttribute(list, attributes));
    EXPECT_EQ(attributes.size(), rows.size());
    // No script is queued, so a window opening here would not go unnoticed.
    ViewAttribute(context_, &owner_, SelectedAttribute(list, attributes));  // nothing to view: no window

    list.SelectRow(0);
    // Whether the command is offered must agree with what EditorOf says about the attribute
    // itself.
    EXPECT_EQ(HasEditor(list, attributes), EditorOf(*attributes[0]) != AttributeEditor::kNone);
    interaction_.dialog_drivers.push_back([&](ModalDialog h) {
        auto& window = As<ListWindow>(h);
        EXPECT_EQ(window.mode(), ListWindow::Mode::kAttribute);
        EXPECT_EQ(ToU16(window.windowTitle()), Dump().attributes[0].name);
        EXPECT_EQ(Rows(*window.list()), Dump().attributes[0].lines);
        return Key(window, nullptr, Qt::Key_Escape);
    });
    ViewAttribute(context_, &owner_, SelectedAttribute(list, attributes));

    list.SelectRow(static_cast<int>(rows.size()) - 1);
    EXPECT_FALSE(HasEditor(list, attributes));  // its name is a Class entry
    EXPECT_TRUE(DeleteSelectedAttribute(list, attributes));
    EXPECT_EQ(attributes.size(), rows.size() - 1);
    list.SelectRow(0);
    // The list owns its attributes through pointers, so deleting the first moves the others up
    // without moving the objects, and this address stays good.
    const attribute_info* second = attributes[1].get();
    EXPECT_TRUE(DeleteSelectedAttribute(list, attributes));
    EXPECT_EQ(attributes[0].get(), second);
}
// Types `text` into an edit as a person would: select what is there, type over it.
void TypeInto(QLineEdit* edit, const QString& text) {
    // The old text is deleted before typing, so that the new text is entered into an empty field.
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

// Adds the variable table of run() to the fixture. The table must have at least two rows, as the
// tests edit row 1 and leave row 0 alone or use it as the odd one.
class LocalVariableTableTest : public AttributeEditorsTest {
protected:
    void SetUp() override {
        AttributeEditorsTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        attribute_ = Find(CodeOf(u"run").Attributes(), kAttrLocalVariableTable);
        ASSERT_TRUE(attribute_);
        ASSERT_GE(Table().size(), 2u);  // this, e
    }
    // Looked up anew at each call, so tests see what the editor stored at Save and not entries
    // that it replaced.
    CAttrLocalVariableTable::Items& Table() { return attribute_->BodyAs<CAttrLocalVariableTable>()->items(); }
    // Opens the editor with `driver` working it.
    void Open(std::function<int(CDlgEditLocalVariableTable&)> driver) {
        // The driver is copied into the queued script. The dialog is shown before the driver runs,
        // because many of them send keys.
        interaction_.dialog_drivers.push_back([driver](ModalDialog h) {
            auto& dialog = As<CDlgEditLocalVariableTable>(h);
            Show(dialog);
            return driver(dialog);
        });
        EditAttribute(context_, &owner_, attribute_);
    }
    // The order is start, length, name, descriptor, index, so tests read [2] for the name and [3]
    // for the descriptor. These are copies and stay as they were after a Save.
    std::array<std::uint16_t, 5> Fields(std::size_t row) {
        const local_vars& e = *Table()[row];
        return {e.StartPc(), e.Length(), e.NameIndex(), e.DescriptorIndex(), e.Index()};
    }

    // Belongs to the class under test, and is good only as long as the attribute stays in its
    // list.
    attribute_info* attribute_ = nullptr;
};

// The editor shows names as text but stores indexes. Text that the user did not touch must keep
// its old index, even where that index is 0, beyond the pool or one of several for the same name.
TEST_F(LocalVariableTableTest, OpenedAndClosedOnOddEntriesLeavesTheClassAsItWas) {
    ConstantPool& pool = Class().Pool();
    // Names "NULL" and beyond the pool, a later duplicate of a name, the largest numbers.
    const std::uint16_t this_name = Table()[0]->NameIndex();
    // The pool now has "this" twice. Looking the name up by its text could give the earlier entry,
    // which would change the bytes though nothing was edited.
    const std::uint16_t duplicate = AppendConstant(pool, std::make_unique<CONSTANT_Utf8_info>(u"this", nullptr));
    Table()[0]->SetNameIndex(duplicate);
    Table()[1]->SetNameIndex(0);
    Table()[1]->SetDescriptorIndex(static_cast<std::uint16_t>(pool.size() + 3));
    // Row 2 has the largest possible number in each field but the descriptor, and its name index
    // lies beyond the pool, so it also shows as "NULL".
    Table().push_back(std::make_unique<local_vars>(nullptr, &pool, 0xFFFF, 0xFFFF, 0xFFFF, this_name, 0xFFFF));
    Class().SetModified(false);
    const auto before = Bytes();
    const std::size_t pool_size = pool.size();
    // Five ways through the editor without a change: Save, Escape, closing the window, walking
    // over the rows, and saving an entry whose fields were unlocked but not altered.
    const std::function<int(CDlgEditLocalVariableTable&)> ways[] = {
        [](auto& d) { return Click(d, d.saveButton()); },
        [](auto& d) { return Key(d, nullptr, Qt::Key_Escape); },
        [](auto& d) { return d.close(), d.result(); },
        [](auto& d) {
            for (int row : {1, 2, 0}) d.list()->SelectRow(row);
            return Key(d, nullptr, Qt::Key_Escape);
        },
        [](auto& d) {
            d.list()->SelectRow(1);
            // Saving the entry writes back fields that read "NULL"; that must not turn into a new
            // Utf8 entry of that text.
            Click(d, d.editEntryButton());
            Click(d, d.saveEntryButton());
            Click(d, d.editEntryButton());
            return Key(d, d.field(CDlgEditLocalVariableTable::kName), Qt::Key_Return);  // saves the entry
        },
    };
    for (std::size_t i = 0; i < std::size(ways); ++i) {
        SCOPED_TRACE(i);
        Open([&, i](CDlgEditLocalVariableTable& d) {
            EXPECT_EQ(Rows(*d.list()), (std::vector<std::u16string>{u"this", u"NULL", u"NULL"}));
            EXPECT_EQ(d.field(CDlgEditLocalVariableTable::kName)->text(), QString("this"));
            int result = ways[i](d);
            // A way that ends with Return in a field saves the entry but leaves the dialog open,
            // so it is closed with Save, which must change nothing either.
            if (d.isVisible()) result = Click(d, d.saveButton());
            return result;
        });
        ExpectUnchanged(before);
        EXPECT_EQ(pool.size(), pool_size);
    }
    EXPECT_TRUE(Messages().empty());
}

// Follows one entry through refusal, correction and saving. Edits stay in the dialog until its
// Save, and one bad number keeps the whole entry from being stored.
TEST_F(LocalVariableTableTest, StoresTypedFieldsAndRefusesBadNumbers) {
    using D = CDlgEditLocalVariableTable;
    const auto second = Fields(1);
    Class().SetModified(false);
    interaction_.message_answers = {MessageAnswer::kOk, MessageAnswer::kOk};  // the two refusals
    Open([&](D& d) {
        // View mode: the fields are locked.
        EXPECT_FALSE(d.field(D::kStartPc)->isEnabled());
        EXPECT_FALSE(d.saveEntryButton()->isEnabled());
        d.list()->SelectRow(1);
        Click(d, d.editEntryButton());
        EXPECT_TRUE(d.field(D::kStartPc)->isEnabled());
        EXPECT_FALSE(d.editEntryButton()->isEnabled());
        // A valid start is typed beside an index of 65536, one more than 16 bits hold. The refusal
        // must also hold back the valid field.
        TypeInto(d.field(D::kStartPc), "0x5");
        TypeInto(d.field(D::kIndex), "65536");
        Click(d, d.saveEntryButton());
        EXPECT_EQ(Messages(), std::vector<std::u16string>{u"Error: Please enter correct values."});
        EXPECT_TRUE(d.saveEntryButton()->isEnabled());  // still editing
        EXPECT_EQ(Fields(1), second);
        EXPECT_FALSE(Class().Modified());
        // Save stays open too, storing nothing.
        Click(d, d.saveButton());
        EXPECT_TRUE(d.isVisible());
        // The dialog's Save tries to store the open entry first, so the bad number is refused a
        // second time.
        EXPECT_EQ(Messages().size(), 2u);
        EXPECT_EQ(Fields(1), second);
        TypeInto(d.field(D::kIndex), "7");
        // This name is not in the pool yet, so saving has to append it.
        TypeInto(d.field(D::kName), "counter");
        // Enter in a field saves the entry and keeps the editor open.
        QTest::keyClick(d.field(D::kName), Qt::Key_Return);
        EXPECT_TRUE(d.isVisible());
        EXPECT_FALSE(d.saveEntryButton()->isEnabled());
        EXPECT_EQ(Rows(*d.list())[1], u"counter");
        EXPECT_FALSE(Class().Modified());  // the class changes only at Save
        return Click(d, d.saveButton());
    });
    EXPECT_TRUE(Class().Modified());
    const auto stored = Fields(1);
    // "0x5" was read as hexadecimal, while "7" without a prefix was read as well. Length and
    // descriptor were not typed into and keep their old values.
    EXPECT_EQ(stored[0], 5);
    EXPECT_EQ(stored[1], second[1]);
    EXPECT_EQ(Utf8EntryText(Utf8At(Class().Pool(), stored[2])), u"counter");
    // The new Utf8 entry is the last one in the pool, which shows that nothing else was appended
    // after it.
    EXPECT_EQ(stored[2], Class().Pool().size() - 1);
    EXPECT_EQ(stored[3], second[3]);
    EXPECT_EQ(stored[4], 7);
    EXPECT_EQ(Messages().size(), 2u);
}

// Checks above all where the selection goes: to the new row after an add, to the row that moved up
// after a delete, and to -1 when the list is empty.
TEST_F(LocalVariableTableTest, AddAndDeleteEntries) {
    const std::size_t count = Table().size();
    Open([&](CDlgEditLocalVariableTable& d) {
        Click(d, d.addButton());
        EXPECT_EQ(Rows(*d.list()).size(), count + 1);
        // Rows count from 0, so the row appended to a list of n has number n.
        EXPECT_EQ(d.list()->SelectedRow(), static_cast<int>(count));
        EXPECT_EQ(Rows(*d.list()).back(), u"NULL");
        EXPECT_EQ(d.field(CDlgEditLocalVariableTable::kStartPc)->text(), QString("0x0000"));
        EXPECT_EQ(d.field(CDlgEditLocalVariableTable::kName)->text(), QString("NULL"));
        // Removes the row just added, since the add had selected it.
        d.RunCommand(command::kLocalVarDelete);
        EXPECT_EQ(Rows(*d.list()).size(), count);
        d.list()->SelectRow(0);
        d.RunCommand(command::kLocalVarDelete);
        EXPECT_EQ(Rows(*d.list()).size(), count - 1);
        EXPECT_EQ(d.list()->SelectedRow(), 0);
        while (!Rows(*d.list()).empty()) Click(d, d.deleteButton());
        // With no row selected the fields must be empty too, or they would show values of an entry
        // that is gone.
        EXPECT_EQ(d.list()->SelectedRow(), -1);
        EXPECT_TRUE(d.field(CDlgEditLocalVariableTable::kName)->text().isEmpty());
        // Nothing to choose a name for: no chooser opens.
        d.nameButton()->click();
        d.descriptorButton()->click();
        d.RunCommand(command::kLocalVarAdd);
        EXPECT_EQ(Rows(*d.list()).size(), 1u);
        return Click(d, d.saveButton());
    });
    EXPECT_TRUE(Class().Modified());
    ASSERT_EQ(Table().size(), 1u);
    // All older entries were deleted, so the one left is the untouched new entry, with 0 in every
    // field.
    EXPECT_EQ(Fields(0), (std::array<std::uint16_t, 5>{0, 0, 0, 0, 0}));
}

// The first opening only looks and escapes; the second adds and deletes down to an empty table and
// back to one row.
TEST_F(AttributeEditorsTest, InnerClassesRowsFieldsAddAndDelete) {
    attribute_info& attribute = *Find(Class().Attributes(), kAttrInnerClasses);
    auto& items = attribute.BodyAs<CAttrInnerClasses>()->items();
    ASSERT_EQ(items.size(), 1u);
    // The second entry names the same inner class but has 0 for the outer class and the name,
    // which must show as "NULL". Its flag 0x0008 shows as "static".
    items.push_back(std::make_unique<inner_class>(nullptr, &Class().Pool(), items[0]->InnerClassInfoIndex(), 0, 0, 0x0008));
    Class().SetModified(false);
    const auto before = Bytes();
    using D = CDlgEditInnerClasses;
    // Reads the fields in the order of the enum: inner class, outer class, name, flags.
    auto fields = [](D& d) {
        std::vector<QString> texts;
        for (int i = 0; i < D::kFieldCount; ++i) texts.push_back(d.field(static_cast<D::Field>(i))->text());
        return texts;
    };
    interaction_.dialog_drivers.push_back([&](ModalDialog h) {
        auto& d = As<D>(h);
        EXPECT_EQ(d.windowTitle(), QString("Edit InnerClasses"));
        EXPECT_EQ(Rows(*d.list()), (std::vector<std::u16string>{u"Inner", u"NULL"}));
        EXPECT_EQ(fields(d), (std::vector<QString>{"p/Sample$Inner", "p/Sample", "Inner", ""}));
        d.list()->SelectRow(1);
        EXPECT_EQ(fields(d), (std::vector<QString>{"p/Sample$Inner", "NULL", "NULL", "static"}));
        return Key(d, nullptr, Qt::Key_Escape);
    });
    EditAttribute(context_, &owner_, &attribute);
    ExpectUnchanged(before);

    interaction_.dialog_drivers.push_back([&](ModalDialog h) {
        auto& d = As<D>(h);
        Click(d, d.addButton());
        EXPECT_EQ(Rows(*d.list()).size(), 3u);
        EXPECT_EQ(items.size(), 2u);  // the class changes only at Save
        EXPECT_EQ(d.list()->SelectedRow(), 2);
        EXPECT_EQ(fields(d), (std::vector<QString>{"NULL", "NULL", "NULL", ""}));
        // Takes away the row just added, which is still selected, so the two original rows remain.
        d.RunCommand(command::kInnerClassDelete);
        d.list()->SelectRow(0);
        Click(d, d.deleteButton());
        EXPECT_EQ(d.list()->SelectedRow(), 0);  // the row that moved up
        EXPECT_EQ(Rows(*d.list()), std::vector<std::u16string>{u"NULL"});
        Click(d, d.deleteButton());
        EXPECT_EQ(d.list()->SelectedRow(), -1);
        EXPECT_EQ(fields(d), (std::vector<QString>{"", "", "", ""}));
        for (int i = 0; i < D::kFieldCount; ++i) d.chooseButton(static_cast<D::Field>(i))->click();  // nothing selected
        d.RunCommand(command::kInnerClassAdd);
        return Key(d, nullptr, Qt::Key_Return);  // Enter closes
    });
    EditAttribute(context_, &owner_, &attribute);
    EXPECT_TRUE(Class().Modified());
    // items refers to the list inside the attribute, so it shows what the dialog stored: only the
    // row added last.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->InnerNameIndex(), 0);
}

// The first pass presses the buttons with nothing selected; the second deletes a row and stores
// the shorter list.
TEST_F(AttributeEditorsTest, ExceptionsRowsAndDelete) {
    attribute_info& attribute = *Find(Member(Class().Methods(), u"main").Attributes(), kAttrExceptions);
    auto& items = attribute.BodyAs<CAttrExceptions>()->items();
    // An entry with class index 0 names no class. It must still be listed, as an error row, and be
    // kept on saving.
    items.push_back(std::make_unique<uX_dynStruct<unsigned short>>(nullptr, &Class().Pool(), 0));
    Class().SetModified(false);
    const auto before = Bytes();
    interaction_.dialog_drivers.push_back([&](ModalDialog h) {
        auto& d = As<CDlgEditAttrExceptions>(h);
        EXPECT_EQ(d.windowTitle(), QString("Edit Exceptions"));
        EXPECT_EQ(Rows(*d.list()), (std::vector<std::u16string>{u"CONSTANT_Class : java/lang/Exception", u"#VEL#: error"}));
        Click(d, d.deleteButton());  // nothing selected
        // Edit without a selected row must not open the class chooser; none is scripted.
        Click(d, d.editButton());
        return Key(d, nullptr, Qt::Key_Escape);
    });
    EditAttribute(context_, &owner_, &attribute);
    ExpectUnchanged(before);
    interaction_.dialog_drivers.push_back([&](ModalDialog h) {
        auto& d = As<CDlgEditAttrExceptions>(h);
        d.list()->SelectRow(0);
        Click(d, d.deleteButton());
        EXPECT_EQ(Rows(*d.list()), std::vector<std::u16string>{u"#VEL#: error"});
        EXPECT_EQ(d.list()->SelectedRow(), 0);
        return Key(d, nullptr, Qt::Key_Return);  // Enter closes
    });
    EditAttribute(context_, &owner_, &attribute);
    EXPECT_TRUE(Class().Modified());
    ASSERT_EQ(items.size(), 1u);
    // The entry left over is the one with index 0, so the right row was deleted and the odd value
    // was stored as it was.
    EXPECT_EQ(items[0]->Value(), 0);
}
// Runs the same commands from the two pages that host attribute lists, to check that the rows, the
// count and the selection on the page follow the change.
TEST_F(AttributeEditorsTest, PagesRunTheAttributeCommands) {
    FieldsPage fields(context_, nullptr);
    fields.resize(900, 700);
    fields.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fields));
    fields.Refresh();
    // Counts how often the page tells others that the class may have changed.
    QSignalSpy fields_changed(&fields, &ClassPage::classChanged);
    const int max_row = MemberRow(*fields.membersList(), u"MAX");
    ASSERT_GE(max_row, 0);
    Select(*fields.membersList(), max_row);
    const std::uint16_t value = Find(Member(Class().Fields(), u"MAX").Attributes(), kAttrConstantValue)->BodyAs<CAttrU16>()->Value();
    // A double click on a member edits its first attribute, with the member's name known meanwhile.
    interaction_.dialog_drivers.push_back([&, inner = ConstantValue(value, std::nullopt, Close::kCancel)](ModalDialog h) {
        EXPECT_EQ(context_.editedMemberName, std::optional<std::u16string>(u"MAX"));
        return inner(h);
    });
    ListView& members = *fields.membersList();
    // The position is the middle of the row in viewport coordinates, which is where the view
    // expects its mouse events.
    QTest::mouseDClick(members.viewport(), Qt::LeftButton, {}, members.visualRect(members.model()->index(max_row, 0)).center());
    EXPECT_TRUE(interaction_.dialog_drivers.empty());
    // The name is set only while the editor is open. A value left behind would be taken for the
    // member of the next edit.
    EXPECT_FALSE(context_.editedMemberName);
    EXPECT_FALSE(Class().Modified());

    // Counted before the add, to show that the page refreshed its own list without a call to
    // Refresh() here.
    const std::size_t count = Rows(*fields.attributesList()).size();
    interaction_.dialog_drivers.push_back(AddKind("Deprecated"));
    fields.RunCommand(command::kAttributeAdd);
    EXPECT_EQ(Rows(*fields.attributesList()).size(), count + 1);
    EXPECT_EQ(Rows(*fields.attributesList()).back(), u"Deprecated");
    EXPECT_TRUE(Class().Modified());
    EXPECT_EQ(fields_changed.count(), 2);

    OverviewPage overview(context_, nullptr);
    overview.resize(900, 600);
    overview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&overview));
    overview.Refresh();
    // A copy from before the add: it gives the old count and the row of InnerClasses, which stays
    // where it was because new attributes go to the end.
    const auto attributes = Rows(*overview.attributesList());
    interaction_.dialog_drivers.push_back(AddKind("Synthetic"));
    overview.RunCommand(command::kAttributeAdd);
    EXPECT_EQ(Rows(*overview.attributesList()).back(), u"Synthetic");
    EXPECT_EQ(overview.field(OverviewPage::kAttributesCount)->text(), QString::number(attributes.size() + 1));
    // Editing the InnerClasses attribute from the list.
    const int inner_row = static_cast<int>(std::find(attributes.begin(), attributes.end(), u"InnerClasses") - attributes.begin());
    Select(*overview.attributesList(), inner_row);
    interaction_.dialog_drivers.push_back([](ModalDialog h) { auto& d = As<CDlgEditInnerClasses>(h); return Click(d, d.saveButton()); });
    overview.RunCommand(command::kAttributeEdit);
    // Refreshing the list after an edit must not lose the selected row.
    EXPECT_EQ(overview.attributesList()->SelectedRow(), inner_row);
}
// Does for the index chooser what the ConstantValue test does for its own: an odd index is shown
// and kept, whether the user saves or escapes.
TEST_F(AttributeEditorsTest, ChoosersSavedUnchangedOnOddValuesChangeNothing) {
    ConstantPool& pool = Class().Pool();
    attribute_info& source = *Find(Class().Attributes(), kAttrSourceFile);
    auto& body = *source.BodyAs<CAttrU16>();
    const std::uint16_t not_utf8 = Class().ThisClass();
    const auto beyond = static_cast<std::uint16_t>(pool.size() + 2);
    // The list is built before the first pass, so it still holds the original value after the body
    // has been overwritten.
    for (std::uint16_t value : {body.Value(), std::uint16_t{0}, not_utf8, beyond}) {
        SCOPED_TRACE(value);
        body.SetValue(value);
        Class().SetModified(false);
        const auto before = Bytes();
        // Both scripts are queued ahead of the two calls below: the first call saves, the second
        // escapes.
        interaction_.dialog_drivers.push_back(ChooseIndexRow(value, std::nullopt));
        interaction_.dialog_drivers.push_back(ChooseIndexRow(value, std::nullopt, Close::kEscape));
        EditAttribute(context_, &owner_, &source);
        EditAttribute(context_, &owner_, &source);
        ExpectUnchanged(before);
    }
    // An EnclosingMethod of a class not enclosed by a method: method index 0 stays 0.
    Class().Attributes().push_back(AttributeFromKind(kAttrEnclosingMethod, pool, nullptr));
    attribute_info& enclosing = *Class().Attributes().back();
    // Only the class is set. The new attribute keeps method index 0, which must be selected as
    // "NULL" in the second list.
    enclosing.BodyAs<CAttrEnclosingMethod>()->SetFirst(Class().ThisClass());
    Class().SetModified(false);
    const auto before = Bytes();
    interaction_.dialog_drivers.push_back([&](ModalDialog h) {
        auto& d = As<CDlgEditRef>(h);
        EXPECT_EQ(d.firstList()->ChosenIndex(), std::optional(Class().ThisClass()));
        EXPECT_EQ(d.secondList()->ChosenIndex(), std::optional<std::uint16_t>(0));
        return Click(d, d.saveButton());
    });
    EditAttribute(context_, &owner_, &enclosing);
    ExpectUnchanged(before);
    EXPECT_TRUE(Messages().empty());
}

// The chooser opens on top of the exceptions editor, so its scripts are queued from within the
// running script, just before the click that opens it.
TEST_F(AttributeEditorsTest, ExceptionsAddAndEditThroughTheClassChooser) {
    attribute_info& attribute = *Find(Member(Class().Methods(), u"main").Attributes(), kAttrExceptions);
    auto& items = attribute.BodyAs<CAttrExceptions>()->items();
    const std::uint16_t exception = items[0]->Value();
    // The type caught by the first handler in run() is a Class entry already in the pool, so the
    // chooser has a row for it.
    const std::uint16_t runtime = Find(Member(Class().Methods(), u"run").Attributes(), kAttrCode)
                                      ->BodyAs<CAttrCode>()->Exceptions()[0]->CatchType();
    Class().SetModified(false);
    const auto before = Bytes();
    interaction_.dialog_drivers.push_back([&](ModalDialog h) {
        auto& d = As<CDlgEditAttrExceptions>(h);
        d.list()->SelectRow(0);
        interaction_.dialog_drivers.push_back(ChooseIndexRow(exception, std::nullopt));  // Save unchanged
        Click(d, d.editButton());
        // A row is chosen before the Escape, which shows that an abandoned add leaves no entry,
        // whatever was selected.
        interaction_.dialog_drivers.push_back(ChooseIndexRow(0, runtime, Close::kEscape));
        Click(d, d.addButton());
        EXPECT_EQ(Rows(*d.list()).size(), 1u);
        return Click(d, d.saveButton());
    });
    EditAttribute(context_, &owner_, &attribute);
    ExpectUnchanged(before);
    interaction_.dialog_drivers.push_back([&](ModalDialog h) {
        auto& d = As<CDlgEditAttrExceptions>(h);
        interaction_.dialog_drivers.push_back(ChooseIndexRow(0, runtime));
        Click(d, d.addButton());
        EXPECT_EQ(Rows(*d.list()), (std::vector<std::u16string>{u"CONSTANT_Class : java/lang/Exception",
                                                                u"CONSTANT_Class : java/lang/RuntimeException"}));
        d.list()->SelectRow(0);
        // Index 0 is offered as a row too. Choosing it turns a valid entry into one that names no
        // class, and the list shows that at once.
        interaction_.dialog_drivers.push_back(ChooseIndexRow(exception, 0));
        Click(d, d.editButton());
        EXPECT_EQ(Rows(*d.list())[0], u"#VEL#: error");
        return Click(d, d.saveButton());
    });
    EditAttribute(context_, &owner_, &attribute);
    EXPECT_TRUE(Class().Modified());
    ASSERT_EQ(items.size(), 2u);
    // Row 0 was changed in place and the added entry came after it, so the order of the table is
    // kept.
    EXPECT_EQ(items[0]->Value(), 0);
    EXPECT_EQ(items[1]->Value(), runtime);
}

TEST_F(AttributeEditorsTest, InnerClassesFieldsThroughTheChoosersAndTheFlagsEditor) {
    attribute_info& attribute = *Find(Class().Attributes(), kAttrInnerClasses);
    inner_class& entry = *attribute.BodyAs<CAttrInnerClasses>()->items()[0];
    using D = CDlgEditInnerClasses;
    // Every chooser and the flags editor saved unchanged: nothing changes.
    entry.SetInnerClassAccessFlags(0x8001);  // a bit without a box
    Class().SetModified(false);
    const auto before = Bytes();
    // Copied as numbers, because saving the table replaces the entries and the reference above
    // must not be used after that.
    const std::uint16_t inner = entry.InnerClassInfoIndex(), outer = entry.OuterClassInfoIndex(),
                        name = entry.InnerNameIndex();
    interaction_.dialog_drivers.push_back([&](ModalDialog h) {
        auto& d = As<D>(h);
        // Four scripts in the order of the fields, since the loop below presses the choose buttons
        // in that order.
        interaction_.dialog_drivers.push_back(ChooseIndexRow(inner, std::nullopt));
        interaction_.dialog_drivers.push_back(ChooseIndexRow(outer, std::nullopt));
        interaction_.dialog_drivers.push_back(ChooseIndexRow(name, std::nullopt));
        interaction_.dialog_drivers.push_back([](ModalDialog f) { auto& flags = As<CDlgEditFlags>(f); return Click(flags, flags.saveButton()); });
        for (int i = 0; i < D::kFieldCount; ++i) d.chooseButton(static_cast<D::Field>(i))->click();
        return Click(d, d.saveButton());
    });
    EditAttribute(context_, &owner_, &attribute);
    ExpectUnchanged(before);
    // The outer class becomes "NULL", the name another Utf8 entry, the flags public.
    const std::uint16_t other_name = Member(Class().Fields(), u"ratio").NameIndex();
    interaction_.dialog_drivers.push_back([&](ModalDialog h) {
        auto& d = As<D>(h);
        interaction_.dialog_drivers.push_back(ChooseIndexRow(outer, 0));
        d.chooseButton(D::kOuterClassInfo)->click();
        EXPECT_EQ(d.field(D::kOuterClassInfo)->text(), QString("NULL"));
        interaction_.dialog_drivers.push_back(ChooseIndexRow(name, other_name));
        d.chooseButton(D::kInnerName)->click();
        // The row text is the inner name, so the list must follow the field as soon as another
        // name is chosen.
        EXPECT_EQ(Rows(*d.list()), std::vector<std::u16string>{u"ratio"});
        EXPECT_EQ(d.field(D::kInnerName)->text(), QString("ratio"));
        interaction_.dialog_drivers.push_back([](ModalDialog f) {
            auto& flags = As<CDlgEditFlags>(f);
            flags.rawEdit()->setFocus();
            flags.rawEdit()->selectAll();
            QTest::keyClicks(flags.rawEdit(), "0009");
            QTest::keyClick(flags.rawEdit(), Qt::Key_Return);
            return Click(flags, flags.saveButton());
        });
        d.chooseButton(D::kAccessFlags)->click();
        return Click(d, d.saveButton());
    });
    EditAttribute(context_, &owner_, &attribute);
    EXPECT_TRUE(Class().Modified());
    // The saved table replaced the entries.
    const inner_class& saved = *attribute.BodyAs<CAttrInnerClasses>()->items()[0];
    EXPECT_EQ(saved.OuterClassInfoIndex(), 0);
    EXPECT_EQ(saved.InnerNameIndex(), other_name);
    EXPECT_EQ(saved.InnerClassInfoIndex(), inner);
}

// The choosers work on the entry being edited, so what they choose must join what is already
// typed, and an unchanged or escaped choice must keep the old index.
TEST_F(LocalVariableTableTest, NameAndDescriptorThroughTheUtf8Chooser) {
    const auto before_fields = Fields(1);
    // The name of the first local of main() serves as another Utf8 entry that is in the pool
    // already.
    const std::uint16_t args = Find(CodeOf(u"main").Attributes(), kAttrLocalVariableTable)
                                   ->BodyAs<CAttrLocalVariableTable>()->items()[0]->NameIndex();
    Class().SetModified(false);
    const auto before = Bytes();
    Open([&](CDlgEditLocalVariableTable& d) {
        d.list()->SelectRow(1);
        Click(d, d.editEntryButton());
        // Saved unchanged, then escaped: nothing changes.
        interaction_.dialog_drivers.push_back(ChooseIndexRow(before_fields[2], std::nullopt));
        interaction_.dialog_drivers.push_back(ChooseIndexRow(before_fields[3], args, Close::kEscape));
        d.nameButton()->click();
        d.descriptorButton()->click();
        return Click(d, d.saveButton());
    });
    ExpectUnchanged(before);
    Open([&](CDlgEditLocalVariableTable& d) {
        d.list()->SelectRow(1);
        Click(d, d.editEntryButton());
        // Typed before the chooser opens, to check that filling in the chosen name does not reset
        // the other fields.
        TypeInto(d.field(CDlgEditLocalVariableTable::kLength), "0x1");
        interaction_.dialog_drivers.push_back(ChooseIndexRow(before_fields[2], args));
        d.nameButton()->click();
        EXPECT_EQ(d.field(CDlgEditLocalVariableTable::kName)->text(), QString("args"));
        EXPECT_EQ(Rows(*d.list())[1], u"args");
        EXPECT_EQ(d.field(CDlgEditLocalVariableTable::kLength)->text(), QString("0x1"));  // still typed
        return Click(d, d.saveButton());
    });
    EXPECT_TRUE(Class().Modified());
    // The name has the very index that was chosen, the typed length 0x1 is 1, and the descriptor
    // is as before.
    EXPECT_EQ(Fields(1)[2], args);
    EXPECT_EQ(Fields(1)[1], 1);
    EXPECT_EQ(Fields(1)[3], before_fields[3]);
}

// Edits the class, a method and a variable table, abandoning two adds on the way, and then has
// java and javap read the saved file.
TEST_F(AttributeEditorsTest, EditedClassSavesReloadsAndRunsOnTheJvm) {
    ConstantPool& pool = Class().Pool();
    AttributeList& attributes = Class().Attributes();
    const std::size_t pool_size = pool.size();
    // The name must be missing at first, or the cancelled add could not show that it takes its
    // name back out.
    ASSERT_EQ(FindUtf8(pool, u"Signature"), 0);
    // A cancelled Signature leaves no name behind.
    interaction_.dialog_drivers.push_back(AddKind("Signature"));
    interaction_.dialog_drivers.push_back(ChooseIndexRow(0, std::nullopt, Close::kEscape));
    EXPECT_FALSE(AddAttribute(context_, &owner_, attributes));
    EXPECT_EQ(pool.size(), pool_size);
    EXPECT_FALSE(Class().Modified());

    // The chooser offers only entries of the pool, so the signature text has to be there before
    // the attribute is added.
    const std::uint16_t object_signature = FindOrAddUtf8(pool, u"Ljava/lang/Object;Ljava/lang/Runnable;", nullptr);
    interaction_.dialog_drivers.push_back(AddKind("Signature"));
    interaction_.dialog_drivers.push_back(ChooseIndexRow(0, object_signature));
    EXPECT_TRUE(AddAttribute(context_, &owner_, attributes));
    interaction_.dialog_drivers.push_back(AddKind("EnclosingMethod"));
    // Leaving this editor with Escape must drop the EnclosingMethod attribute, which would
    // otherwise be saved without a class.
    interaction_.dialog_drivers.push_back([](ModalDialog h) { auto& d = As<CDlgEditRef>(h); return Key(d, nullptr, Qt::Key_Escape); });
    EXPECT_FALSE(AddAttribute(context_, &owner_, attributes));
    for (const char* kind : {"Deprecated", "Synthetic"}) {
        interaction_.dialog_drivers.push_back(AddKind(kind));
        EXPECT_TRUE(AddAttribute(context_, &owner_, attributes));
    }
    // A throws clause for twice(), and a local variable renamed in run().
    AttributeList& twice = Member(Class().Methods(), u"twice").Attributes();
    // Taken from a handler in run(), because twice() has no exception class of its own to offer
    // here.
    const std::uint16_t runtime = CodeOf(u"run").Exceptions()[0]->CatchType();
    interaction_.dialog_drivers.push_back(AddKind("Exceptions"));
    interaction_.dialog_drivers.push_back([&](ModalDialog h) {
        auto& d = As<CDlgEditAttrExceptions>(h);
        interaction_.dialog_drivers.push_back(ChooseIndexRow(0, runtime));
        Click(d, d.addButton());
        return Click(d, d.saveButton());
    });
    EXPECT_TRUE(AddAttribute(context_, &owner_, twice));
    attribute_info& locals = *Find(CodeOf(u"run").Attributes(), kAttrLocalVariableTable);
    interaction_.dialog_drivers.push_back([](ModalDialog h) {
        auto& d = As<CDlgEditLocalVariableTable>(h);
        Show(d);
        d.list()->SelectRow(1);
        Click(d, d.editEntryButton());
        // The Save below stores the open entry as well, so there is no separate click to save it.
        TypeInto(d.field(CDlgEditLocalVariableTable::kName), "problem");
        return Click(d, d.saveButton());
    });
    EditAttribute(context_, &owner_, &locals);
    EXPECT_TRUE(Messages().empty());

    test::TempDir out;
    // java finds p.Sample by its package, so the file goes into a directory p below the class
    // path.
    std::filesystem::create_directories(out.path() / "p");
    const std::u16string path = Utf8ToUtf16((out.path() / "p" / "Sample.class").string());
    ASSERT_TRUE(Class().Save(path));
    CClassFile reloaded(context_.logger.get());
    ASSERT_TRUE(reloaded.Load(path));
    EXPECT_EQ(reloaded.Attributes().size(), attributes.size());
    // This option makes the JVM verify all classes, not just those it would check by default, so a
    // damaged Code attribute fails at loading.
    auto java = test::RunCommand({*test::JdkTool("java"), "-Xverify:all", "-cp", out.path().string(), "p.Sample"});
    EXPECT_EQ(java.exit_code, 0) << java.output;
    EXPECT_NE(java.output.find("421234567890123"), std::string::npos) << java.output;
    // The JVM ignores most of these attributes when it runs, so javap is used to show the renamed
    // variable, the throws clause and the Deprecated mark.
    auto javap = test::RunCommand({*test::JdkTool("javap"), "-v", "-p", "-cp", out.path().string(), "p.Sample"});
    EXPECT_EQ(javap.exit_code, 0) << javap.output;
    EXPECT_NE(javap.output.find("problem"), std::string::npos);
    EXPECT_NE(javap.output.find("throws java.lang.RuntimeException"), std::string::npos);
    EXPECT_NE(javap.output.find("Deprecated: true"), std::string::npos);
}
// At the limit, what counts is whether the name of the attribute is in the pool already: a name
// that is there needs no slot, a new one does.
TEST_F(AttributeEditorsTest, AddAtTheLimitOfTheConstantPool) {
    ConstantPool& pool = Class().Pool();
    AttributeList& attributes = Class().Attributes();
    // Filling stops one slot below the limit. AppendConstant gives 0 when it cannot add, so a
    // failure ends the test instead of looping on.
    for (int i = 0; pool.size() < kMaxConstantPoolSlots - 1; ++i) {
        ASSERT_NE(AppendConstant(pool, std::make_unique<CONSTANT_Utf8_info>(u"fill " + Utf8ToUtf16(std::to_string(i)), nullptr)), 0);
    }
    // 65,534 slots: the name of a new kind takes the last one.
    interaction_.dialog_drivers.push_back(AddKind("Synthetic"));
    EXPECT_TRUE(AddAttribute(context_, &owner_, attributes));
    EXPECT_EQ(pool.size(), kMaxConstantPoolSlots);
    // 65,535 slots: a kind whose name is not there cannot be added; one whose name is there can.
    Class().SetModified(false);
    const auto before = Bytes();
    // Only the kind list is scripted, since the add has to fail before anything else can open.
    interaction_.dialog_drivers.push_back(AddKind("Deprecated"));
    EXPECT_FALSE(AddAttribute(context_, &owner_, attributes));
    ExpectUnchanged(before);
    EXPECT_TRUE(Messages().empty());
    // This name came with the class, where main() has such an attribute, so the add works although
    // the pool is full.
    interaction_.dialog_drivers.push_back(AddKind("Exceptions"));
    interaction_.dialog_drivers.push_back([](ModalDialog h) { auto& d = As<CDlgEditAttrExceptions>(h); return Click(d, d.saveButton()); });
    EXPECT_TRUE(AddAttribute(context_, &owner_, attributes));
    EXPECT_EQ(pool.size(), kMaxConstantPoolSlots);
    const auto saved = Bytes();
    CClassFile reloaded(context_.logger.get());
    ASSERT_TRUE(reloaded.LoadFromBytes(saved, u"Sample.class"));
    EXPECT_EQ(reloaded.Attributes().back()->Kind(), kAttrExceptions);
}

// Works the kind list by keyboard alone. It opens on "ConstantValue", and Return adds the kind
// chosen after that.
TEST_F(AttributeEditorsTest, EnterAddsAndEscapeCancelsInAddAttribute) {
    interaction_.dialog_drivers.push_back([](ModalDialog h) {
        auto& d = As<CDlgAddAttribute>(h);
        EXPECT_EQ(d.list()->count(), 10);
        EXPECT_EQ(d.list()->currentText(), QString("ConstantValue"));
        d.list()->setCurrentIndex(d.list()->findText("Deprecated"));
        return Key(d, d.list(), Qt::Key_Return);
    });
    EXPECT_TRUE(AddAttribute(context_, &owner_, Class().Attributes()));
    EXPECT_EQ(Class().Attributes().back()->Kind(), kAttrDeprecated);
}
// On the methods page a double click leads to the code editor, whose title takes the method's name
// from the context.
TEST_F(AttributeEditorsTest, DoubleClickOnAMethodOpensItsCodeEditorUnderItsName) {
    MethodsPage methods(context_, nullptr);
    methods.resize(900, 700);
    methods.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&methods));
    methods.Refresh();
    const int run_row = MemberRow(*methods.membersList(), u"run");
    ASSERT_GE(run_row, 0);
    Select(*methods.membersList(), run_row);
    Class().SetModified(false);
    const auto before = Bytes();
    // The address is taken before the dialog opens, so the script can compare the length shown
    // with the code actually in the class.
    CAttrCode* run_code = &CodeOf(u"run");
    interaction_.dialog_drivers.push_back([&](ModalDialog h) {
        auto& d = As<CDlgCode>(h);
        EXPECT_EQ(d.windowTitle(), QString("Code editor - run"));
        EXPECT_EQ(d.codeLengthEdit()->text(), QString::number(run_code->Code().size()));
        return Key(d, nullptr, Qt::Key_Escape);
    });
    ListView& members = *methods.membersList();
    QTest::mouseDClick(members.viewport(), Qt::LeftButton, {}, members.visualRect(members.model()->index(run_row, 0)).center());
    EXPECT_TRUE(interaction_.dialog_drivers.empty());
    // The name has to be cleared after Escape as well, not only after a successful edit.
    EXPECT_FALSE(context_.editedMemberName);
    ExpectUnchanged(before);
}
// The index after a Long is unused, so the name must not be placed there. The slot is filled with
// an empty one first, and an abandoned add has to remove both again.
TEST_F(AttributeEditorsTest, AddToAPoolEndingInALongWithoutItsEmptySlot) {
    ConstantPool& pool = Class().Pool();
    ASSERT_NE(AppendConstant(pool, std::make_unique<CONSTANT_U32U32_info>(nullptr, kTagLong, 1u, 2u)), 0);
    // AppendConstant added the empty slot along with the Long; taking it off leaves the Long as
    // the last entry.
    pool.pop_back();  // a class file may end its pool so
    Class().SetModified(false);
    const auto before = Bytes();
    const std::size_t pool_size = pool.size();
    // Cancelled: the empty slot the name needed goes again with the name.
    interaction_.dialog_drivers.push_back(AddKind("Signature"));
    interaction_.dialog_drivers.push_back(ChooseIndexRow(0, std::nullopt, Close::kEscape));
    EXPECT_FALSE(AddAttribute(context_, &owner_, Class().Attributes()));
    ExpectUnchanged(before);
    // The size alone must match too: both the empty slot and the name were appended for the
    // chooser and are gone again.
    EXPECT_EQ(pool.size(), pool_size);
    // Saved: the name comes after the Long's empty slot, and the class reloads.
    interaction_.dialog_drivers.push_back(AddKind("Signature"));
    interaction_.dialog_drivers.push_back(ChooseIndexRow(0, std::nullopt));
    EXPECT_TRUE(AddAttribute(context_, &owner_, Class().Attributes()));
    // With n slots before, index n is the empty slot and n + 1 the name, which makes n + 2 in all.
    EXPECT_EQ(pool.size(), pool_size + 2);
    EXPECT_EQ(pool[pool_size], nullptr);
    EXPECT_EQ(Class().Attributes().back()->NameIndex(), pool_size + 1);
    const auto saved = Bytes();
    CClassFile reloaded(context_.logger.get());
    // A name placed directly after the Long would be read at a shifted index, so reloading shows
    // that the numbering is right.
    ASSERT_TRUE(reloaded.LoadFromBytes(saved, u"Sample.class"));
    EXPECT_EQ(reloaded.Attributes().back()->Kind(), kAttrSignature);
}
}  // namespace
}  // namespace vel
