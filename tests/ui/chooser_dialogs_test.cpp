// The choosers of one and two constant pool indexes, driven as a person would.

#include <QLabel>
#include <QListView>
#include <QStyleOptionComboBox>
#include <QPushButton>

#include "editor_fixture.h"
#include "model/attribute_bodies.h"
#include "ui/common/qt_text.h"
#include "ui/editors/chooser_combo.h"
#include "ui/editors/edit_constant.h"
#include "ui/editors/edit_ref_dialog.h"
#include "ui/editors/edit_ux_dialog.h"

namespace vel {
namespace {

using test::EditorTest;
using test::Key;
using test::Press;

// The text comes back as UTF-16 so that it compares directly with the u"" literals held in the
// case tables.
std::u16string RowText(const ChooserCombo& list, int row) { return ToU16(list.itemText(row)); }

// What the person does once the chooser is open.
enum class Act { kSave, kEnter, kCancel, kEscape, kPickOtherThenSave };

// Carries out one act on an open chooser from inside a driver lambda. Save and Cancel go through
// the buttons found by caption, Enter and Escape through the keyboard, so both ways of closing a
// dialog are exercised. `list` matters only to kPickOtherThenSave.
void Work(QDialog& dialog, ChooserCombo& list, Act act) {
    switch (act) {
    case Act::kSave: Press(dialog, "Save"); break;
    case Act::kEnter: test::Key(dialog, Qt::Key_Return); break;
    case Act::kCancel: Press(dialog, "Cancel"); break;
    case Act::kEscape: test::Key(dialog, Qt::Key_Escape); break;
    case Act::kPickOtherThenSave:
        // The last row is a different one from the preselected row in the case that uses this act,
        // because that case opens on index 0, whose NULL row is row 0.
        list.setCurrentIndex(list.count() - 1);
        Press(dialog, "Save");
        break;
    }
}

class ChooseIndexTest : public EditorTest {};

// Each case queues a driver, calls ChooseIndex, which runs the dialog and so the driver, and then
// compares the answer. The class is loaded once for all cases, so a chooser that wrote anything
// would also upset the cases after it.
TEST_F(ChooseIndexTest, ModesValuesAndActs) {
    const std::uint16_t hello_string = IndexOf(kTagString, u"hello");
    const std::uint16_t hello_utf8 = IndexOf(kTagUtf8, u": hello");
    const std::uint16_t outer_class = IndexOf(kTagClass, u"p/Outer");
    // Taken before the loop and compared after each case: a chooser that added a constant to the
    // pool would change it.
    const std::uint16_t pool_size = static_cast<std::uint16_t>(context_.document.Class()->Pool().size());
    struct Case {
        const char* what;
        UxMode mode;
        std::uint16_t current;
        Act act;
        QString caption;
        std::u16string selected_text;  // the text of the row preselected
        std::optional<std::uint16_t> result;
    };
    // In kEntry mode `current` is the entry being edited and the result is the index that entry
    // refers to: the String entry for hello yields the index of its Utf8. In the other modes
    // `current` is itself the index preselected, so a no-op Save returns it unchanged, even when
    // it has the wrong kind (a Utf8 index in the class chooser) or lies past the pool (60000,
    // shown as ##ERROR##).
    const std::vector<Case> cases = {
        {"String entry, no-op Save", UxMode::kEntry, hello_string, Act::kSave, "Edit CONSTANT_String",
         u": CONSTANT_Utf8 : hello", hello_utf8},
        {"Class entry, Enter saves", UxMode::kEntry, outer_class, Act::kEnter, "Edit CONSTANT_Class",
         u": CONSTANT_Utf8 : p/Outer", IndexOf(kTagUtf8, u": p/Outer")},
        {"Class entry, Cancel", UxMode::kEntry, outer_class, Act::kCancel, "Edit CONSTANT_Class",
         u": CONSTANT_Utf8 : p/Outer", std::nullopt},
        {"Class entry, Escape", UxMode::kEntry, outer_class, Act::kEscape, "Edit CONSTANT_Class",
         u": CONSTANT_Utf8 : p/Outer", std::nullopt},
        {"class chooser on 0", UxMode::kClass, 0, Act::kSave, "Edit", u"NULL", 0},
        {"class chooser on a Utf8 index keeps it", UxMode::kClass, hello_utf8, Act::kSave, "Edit",
         u": CONSTANT_Utf8 : hello", hello_utf8},
        {"utf8 chooser past the pool keeps it", UxMode::kUtf8, 60000, Act::kSave, "Edit", u"60000: ##ERROR##", 60000},
        {"utf8 chooser, another row", UxMode::kUtf8, 0, Act::kPickOtherThenSave, "Edit", u"NULL",
         IndexOf(kTagUtf8, u"")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::uint8_t> before = Bytes();
        std::optional<std::uint16_t> last_row_index;
        // The driver must be queued before ChooseIndex is called, since that call returns only
        // after the dialog has closed. Capturing the loop's locals by reference is fine for the
        // same reason: the driver runs within this iteration.
        Drive<CDlgEditUx>([&](CDlgEditUx& dialog) {
            EXPECT_EQ(dialog.windowTitle(), c.caption);
            EXPECT_EQ(dialog.referencesButton()->isVisible(), c.mode == UxMode::kEntry);
            ChooserCombo& list = *dialog.list();
            EXPECT_EQ(RowText(list, 0), u"NULL");
            // The row text starts with the pool index, which the cases do not spell out, so the
            // expected text is looked for inside the row instead of being compared whole.
            EXPECT_NE(RowText(list, list.currentIndex()).find(c.selected_text), std::u16string::npos)
                << ToU16(list.currentText()).size();
            // Read before Work, which closes the dialog.
            last_row_index = list.indexes().back();
            Work(dialog, list, c.act);
        });
        std::optional<std::uint16_t> result = ChooseIndex(context_, nullptr, c.mode, c.current);
        // Which row comes last is known only once the dialog is open, so this case is compared
        // with the index the driver read from the list.
        if (c.act == Act::kPickOtherThenSave) {
            EXPECT_EQ(result, last_row_index);
        } else {
            // Cancel and Escape give nullopt, while Save on the NULL row gives 0. Callers can tell
            // "nothing chosen" from "chose no entry" only while these two stay distinct.
            EXPECT_EQ(result, c.result);
        }
        // An empty queue shows that the dialog really opened; otherwise the expectations inside
        // the driver would have been skipped silently.
        EXPECT_TRUE(ui_.dialog_drivers.empty());
        // A chooser never writes the model.
        EXPECT_EQ(Bytes(), before);
        EXPECT_FALSE(context_.document.Class()->Modified());
        EXPECT_EQ(context_.document.Class()->Pool().size(), pool_size);
    }
    // Indexes of the wrong kind or out of range are shown in the list, not reported in a message
    // box.
    EXPECT_TRUE(Messages().empty());
}

// kEntry takes only entries that hold a single index. A Methodref holds two and a Utf8 holds none,
// index 0 is no entry, and 65000 lies past the pool; each gives nullopt, the same answer as a
// cancel.
TEST_F(ChooseIndexTest, EntryOfAnotherKindIsNotOpened) {
    const std::uint16_t methodref = IndexOf(kTagMethodref, u"make");
    for (std::uint16_t index : {methodref, IndexOf(kTagUtf8, u"hello"), std::uint16_t{0}, std::uint16_t{65000}}) {
        EXPECT_EQ(ChooseIndex(context_, nullptr, UxMode::kEntry, index), std::nullopt) << index;
    }
    // No dialog was run (an unscripted one would fail the test).
    EXPECT_TRUE(ui_.prompts.empty());
}

// The expected rows are worked out from the pool itself, so the check does not depend on how many
// classes the compiler put there.
TEST_F(ChooseIndexTest, ClassChooserRowsAreTheClassEntriesInPoolOrder) {
    Drive<CDlgEditUx>([&](CDlgEditUx& dialog) {
        const ConstantPool& pool = context_.document.Class()->Pool();
        // The leading 0 stands for the NULL row, which comes before the entries.
        std::vector<std::uint16_t> expected{0};
        for (std::size_t i = 1; i < pool.size(); ++i) {
            // A slot is tested for null before its tag is read, because a pool has empty slots,
            // such as the one that follows a Long or a Double.
            if (pool[i] && pool[i]->tag() == kTagClass) expected.push_back(static_cast<std::uint16_t>(i));
        }
        EXPECT_EQ(dialog.list()->indexes(), expected);
        for (int row = 0; row < dialog.list()->count(); ++row) {
            // Each row carries its pool index as item data, so a row number never has to be turned
            // into an index by counting.
            EXPECT_EQ(dialog.list()->itemData(row, Qt::UserRole).toUInt(), expected[static_cast<std::size_t>(row)]);
        }
        // The list drops down below the box, so opening it measures no row it does not show.
        QStyleOptionComboBox option;
        option.initFrom(dialog.list());
        EXPECT_EQ(dialog.list()->style()->styleHint(QStyle::SH_ComboBox_Popup, &option, dialog.list()), 0);
        auto* view = qobject_cast<QListView*>(dialog.list()->view());
        ASSERT_TRUE(view);
        // With uniform item sizes the view measures one row and uses its height for the rest,
        // which matters for a pool of thousands of entries.
        EXPECT_TRUE(view->uniformItemSizes());
        Press(dialog, "Cancel");
    });
    EXPECT_EQ(ChooseIndex(context_, nullptr, UxMode::kClass, 0), std::nullopt);
}

class EditRefTest : public EditorTest {
protected:
    // The class keeps ownership of the attribute, so the pointer has to be fetched again after
    // each Load. Both the body type and the kind are checked before it is returned.
    attribute_info* EnclosingMethod() {
        for (auto& attribute : context_.document.Class()->Attributes()) {
            if (attribute->BodyAs<CAttrU16U16>() && attribute->Kind() == kAttrEnclosingMethod) return attribute.get();
        }
        ADD_FAILURE() << "no EnclosingMethod";
        return nullptr;
    }
};

// `saved` says only whether EditRef returned a choice. Saving without a change still returns one,
// yet the bytes must stay as they were, because EditRef leaves storing to its caller.
TEST_F(EditRefTest, NoOpSaveCancelAndEscapeLeaveTheClassByteIdentical) {
    struct Case {
        const char* what;
        const char* klass;
        RefMode mode;
        std::uint8_t tag;            // kEntry: the kind of the entry edited
        std::u16string_view needle;  // kEntry: a part of its row text
        std::uint16_t position;      // kField, kMethod: the member
        Act act;
        QString caption;
        QString labels[2];
        bool saved;
    };
    const std::vector<Case> cases = {
        {"Methodref, Save", "p/Outer", RefMode::kEntry, kTagMethodref, u"make", 0, Act::kSave,
         "Edit CONSTANT_Methodref", {"Class:", "Name and Type:"}, true},
        {"Fieldref, Enter", "p/Outer", RefMode::kEntry, kTagFieldref, u"counter", 0, Act::kEnter,
         "Edit CONSTANT_Fieldref", {"Class:", "Name and Type:"}, true},
        {"NameAndType, Escape", "p/Outer", RefMode::kEntry, kTagNameAndType, u"make", 0, Act::kEscape,
         "Edit CONSTANT_NameAndType", {"Name:", "Descriptor:"}, false},
        {"field, Save", "p/Outer", RefMode::kField, 0, u"", 1, Act::kSave, "Add field", {"Name:", "Descriptor:"}, true},
        {"method, Cancel", "p/Outer", RefMode::kMethod, 0, u"", 0, Act::kCancel, "Add method",
         {"Name:", "Descriptor:"}, false},
        {"EnclosingMethod, Save", "p/Outer$1Local", RefMode::kEnclosingMethod, 0, u"", 0, Act::kSave,
         "Edit EnclosingMethods attribute", {"Class:", "Name and Type:"}, true},
        {"EnclosingMethod with method 0, Save", "p/Outer$1", RefMode::kEnclosingMethod, 0, u"", 0, Act::kSave,
         "Edit EnclosingMethods attribute", {"Class:", "Name and Type:"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases use different classes, so everything read from the pool or the attributes in
        // this iteration has to come after this call.
        Load(c.klass);
        const std::vector<std::uint8_t> before = Bytes();
        attribute_info* attribute = c.mode == RefMode::kEnclosingMethod ? EnclosingMethod() : nullptr;
        // Converting one side to std::string compares the characters; two const char pointers
        // would be compared as addresses.
        if (c.klass == std::string("p/Outer$1")) {
            // Guards the case itself: it is worth running only while this class has an
            // EnclosingMethod attribute whose method index is 0, meaning no enclosing method.
            ASSERT_EQ(attribute->BodyAs<CAttrU16U16>()->Second(), 0);
        }
        Drive<CDlgEditRef>([&](CDlgEditRef& dialog) {
            EXPECT_EQ(dialog.windowTitle(), c.caption);
            EXPECT_EQ(dialog.firstLabel()->text(), c.labels[0]);
            EXPECT_EQ(dialog.secondLabel()->text(), c.labels[1]);
            EXPECT_EQ(dialog.referencesButton()->isVisible(), c.mode == RefMode::kEntry);
            // The first list is passed only to satisfy the signature, as no act in this table
            // picks another row.
            Work(dialog, *dialog.firstList(), c.act);
        });
        // The index argument changes meaning with the mode: a pool index for kEntry, the position
        // of a member for kField and kMethod.
        const std::uint16_t index = c.mode == RefMode::kEntry ? IndexOf(c.tag, c.needle) : c.position;
        EXPECT_EQ(EditRef(context_, nullptr, context_.document.Class()->Pool(), c.mode, index, attribute).has_value(),
                  c.saved);
        EXPECT_TRUE(ui_.dialog_drivers.empty());
        EXPECT_EQ(Bytes(), before);
        EXPECT_FALSE(context_.document.Class()->Modified());
    }
    EXPECT_TRUE(Messages().empty());
}

// Covers both sides of the contract. EditConstant runs the dialog and stores its answer in the
// entry, while EditRef called directly only returns the answer.
TEST_F(EditRefTest, SaveGivesTheChosenRowsAndTheConstantEditorStoresThem) {
    // Repoint the Methodref "make" at the NameAndType of run and at class Outer, then name a new
    // field "ratio" with descriptor "D".
    const std::uint16_t methodref = IndexOf(kTagMethodref, u"make");
    const std::uint16_t run_type = IndexOf(kTagNameAndType, u"name: run");
    const std::uint16_t outer = IndexOf(kTagClass, u"p/Outer");
    Drive<CDlgEditRef>([&](CDlgEditRef& dialog) {
        // RowOf turns a pool index into a row. The two differ because a list shows only the
        // entries of the kind it offers.
        dialog.firstList()->setCurrentIndex(dialog.firstList()->RowOf(outer));
        dialog.secondList()->setCurrentIndex(dialog.secondList()->RowOf(run_type));
        Press(dialog, "Save");
    });
    ASSERT_EQ(EditConstant(context_, nullptr, methodref), EditOutcome::kSaved);
    EXPECT_TRUE(context_.document.Class()->Modified());
    // The entry is looked up again by its index after the edit, not through a pointer taken before
    // it.
    auto* entry = ExactCast<const CONSTANT_U16U16_info>(ConstantAt(context_.document.Class()->Pool(), methodref));
    EXPECT_EQ(entry->First(), outer);
    EXPECT_EQ(entry->Second(), run_type);

    const std::uint16_t ratio = IndexOf(kTagUtf8, u": ratio");
    const std::uint16_t d = IndexOf(kTagUtf8, u"Utf8 : D");
    Drive<CDlgEditRef>([&](CDlgEditRef& dialog) {
        dialog.firstList()->setCurrentIndex(dialog.firstList()->RowOf(ratio));
        dialog.secondList()->setCurrentIndex(dialog.secondList()->RowOf(d));
        Press(dialog, "Save");
    });
    // Taken after the first edit, so that the comparison below covers the EditRef call alone.
    const std::vector<std::uint8_t> before = Bytes();
    std::optional<RefChoice> chosen = EditRef(context_, nullptr, context_.document.Class()->Pool(), RefMode::kField, 0, nullptr);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->first, ratio);
    EXPECT_EQ(chosen->second, d);
    EXPECT_EQ(Bytes(), before);  // the caller stores them
    // The reload shows that the repointed indexes reach the written file. The same methodref index
    // can be used there, because saving keeps the pool's order.
    std::unique_ptr<CClassFile> reloaded = SaveAndReload();
    auto* reloaded_entry = ExactCast<const CONSTANT_U16U16_info>(ConstantAt(reloaded->Pool(), methodref));
    EXPECT_EQ(reloaded_entry->First(), outer);
    EXPECT_EQ(reloaded_entry->Second(), run_type);
}

// With index 0 there is no member to preselect from, so both lists start on their first row, the
// first Utf8 entry of the pool, and a plain Save returns that index for name and descriptor alike.
TEST_F(EditRefTest, NewMemberStartsOnTheFirstRowsAndSaveStoresThem) {
    const std::uint16_t first_utf8 = FindTag(context_.document.Class()->Pool(), kTagUtf8);
    for (RefMode mode : {RefMode::kField, RefMode::kMethod}) {
        Drive<CDlgEditRef>([&](CDlgEditRef& dialog) {
            EXPECT_EQ(dialog.firstList()->ChosenIndex(), first_utf8);
            EXPECT_EQ(dialog.secondList()->ChosenIndex(), first_utf8);
            // RowOf answers -1 for an index without a row. Without a NULL row, Save cannot hand
            // back 0 as a new member's name or descriptor.
            EXPECT_EQ(dialog.firstList()->RowOf(0), -1) << "no NULL row for a new member";
            Press(dialog, "Save");
        });
        std::optional<RefChoice> chosen = EditRef(context_, nullptr, context_.document.Class()->Pool(), mode, 0, nullptr);
        ASSERT_TRUE(chosen);
        EXPECT_EQ(chosen->first, first_utf8);
        EXPECT_EQ(chosen->second, first_utf8);
    }
}

// The four ways of having nothing to edit: an entry that holds one index instead of two, index 0,
// an index past the pool, and an attribute whose body is not an EnclosingMethod. Only the last one
// tells the user.
TEST_F(EditRefTest, NothingToEditOpensNothing) {
    Load("p/Outer");
    attribute_info* source_file = context_.document.Class()->Attributes().front().get();
    struct Case {
        RefMode mode;
        std::uint16_t index;
        attribute_info* attribute;
    };
    const Case cases[] = {
        {RefMode::kEntry, IndexOf(kTagClass, u"p/Outer"), nullptr},
        {RefMode::kEntry, 0, nullptr},
        {RefMode::kEntry, 65000, nullptr},
        {RefMode::kEnclosingMethod, 0, source_file},
    };
    ui_.message_answers = {MessageAnswer::kOk};  // the mismatch; the other cases open nothing
    for (const Case& c : cases) {
        EXPECT_FALSE(EditRef(context_, nullptr, context_.document.Class()->Pool(), c.mode, c.index, c.attribute));
    }
    // Comparing the whole list shows both that the mismatch was reported once and that the three
    // kEntry cases stayed silent.
    EXPECT_EQ(Messages(), std::vector<std::u16string>{u"#ERROR# Attribute name or type mismatch"});
}

}  // namespace
}  // namespace vel
