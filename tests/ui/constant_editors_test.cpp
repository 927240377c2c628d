// The editor of every kind of constant, opened as the Constant Pool page opens it, on javac-built
// classes and on entries with odd values.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <bit>
#include <deque>
#include <set>

#include "editor_fixture.h"
#include "model/constant_pool.h"
#include "ui/common/qt_text.h"
#include "ui/editors/chooser_combo.h"
#include "ui/editors/edit_constant.h"
#include "ui/editors/edit_dynamic_dialog.h"
#include "ui/editors/edit_handle_dialog.h"
#include "ui/editors/edit_utf8_dialog.h"
#include "ui/editors/edit_value_dialog.h"
#include "ui/main/list_window.h"
#include "text/utf8_edit.h"

namespace vel {
namespace {

using test::EditorTest;
using test::Key;
using test::Press;

// Runs the editors without a person at the screen: a test queues a driver for the next dialog with
// Drive, then calls EditConstant, and the driver works the widgets while that call waits for the
// dialog to close. Message boxes take their answers from a queue in ui_, so drivers and answers
// must both be in place before EditConstant runs. Afterwards the tests compare the outcome, the
// messages, the stored entry and the class's modified flag. Entries that the fixture appends go
// straight into the pool and leave that flag unset.
class ConstantEditorsTest : public EditorTest {
protected:
    std::uint16_t Append(std::unique_ptr<cp_info> entry) {
        const std::uint16_t index = AppendConstant(context_.document.Class()->Pool(), std::move(entry));
        EXPECT_NE(index, 0);
        return index;
    }
    // The bytes go in as they are, with no conversion from text, so an entry can hold sequences
    // that are not valid UTF-8. The view carries its length, which keeps embedded zero bytes.
    std::uint16_t AppendUtf8Bytes(std::string_view bytes) {
        return Append(std::make_unique<CONSTANT_Utf8_info>(
            nullptr, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())));
    }
    // Every entry of the loaded class, with odd ones appended: Utf8 strings the text edit cannot
    // hold, operands of 0, of the wrong kind and past the pool, a NaN with a payload, a method
    // handle of an unknown kind.
    std::vector<std::uint16_t> EveryEntryAndOddOnes() {
        // The length 8 is needed: built from the literal alone, the string would end at the zero
        // byte and hold just "nul".
        AppendUtf8Bytes(std::string("nul\0byte", 8));
        AppendUtf8Bytes("mod\xC0\x80zero");
        // QPlainTextEdit does not give all of these characters back as they went in: a no-break
        // space, for instance, comes back as a plain space.
        AppendUtf8Bytes("cr\rcrlf\r\nls\xE2\x80\xA8nbsp\xC2\xA0");
        // The surrogates D83D and DE00, three bytes each, are the class-file form of U+1F600,
        // which ordinary UTF-8 writes in four bytes.
        AppendUtf8Bytes("\xED\xA0\xBD\xED\xB8\x80");
        const std::uint16_t a_class = FindTag(context_.document.Class()->Pool(), kTagClass);
        // What is wrong differs by kind. A Class index does not suit a Class or String entry,
        // which need a Utf8, but in the Methodref it fits the first field and is wrong only for
        // the second.
        for (std::uint16_t operand : {std::uint16_t{0}, a_class, std::uint16_t{60000}}) {
            Append(std::make_unique<CONSTANT_U16_info>(nullptr, kTagClass, operand));
            Append(std::make_unique<CONSTANT_U16_info>(nullptr, kTagString, operand));
            Append(std::make_unique<CONSTANT_U16U16_info>(nullptr, kTagMethodref, operand, operand));
            Append(std::make_unique<CONSTANT_U16U16_info>(nullptr, kTagNameAndType, operand, operand));
        }
        // All exponent bits are set, so this is a NaN, with 0x1234 in the low mantissa bits. The
        // word "NaN" cannot carry those bits, so an editor that rebuilt the value from its decimal
        // text would lose them.
        Append(std::make_unique<CONSTANT_U32_info>(nullptr, kTagFloat, 0x7FC01234u));
        Append(std::make_unique<CONSTANT_U32U32_info>(nullptr, kTagDouble, 0xFFF80000u, 0x00ABCDEFu));
        Append(std::make_unique<CONSTANT_U8U16_info>(nullptr, kTagMethodHandle, 42, 0));
        Append(std::make_unique<CONSTANT_U16U16_info>(nullptr, kTagInvokeDynamic, 7, 60000));
        std::vector<std::uint16_t> indexes;
        const ConstantPool& pool = context_.document.Class()->Pool();
        // Runs after the appends so that the odd entries are included. Slot 0 is never an entry,
        // and the slot after a Long or Double is null, so the null test passes over it.
        for (std::size_t i = 1; i < pool.size(); ++i) {
            if (pool[i]) indexes.push_back(static_cast<std::uint16_t>(i));
        }
        return indexes;
    }
};

// Opens the editor of each entry once per act and compares the whole class byte for byte each
// time. That catches an editor that tidies up an odd operand, string or NaN on the way through its
// widgets although nobody touched them.
TEST_F(ConstantEditorsTest, SaveWithoutAChangeEnterCancelAndEscapeLeaveEveryEntryAsItWas) {
    struct Act {
        const char* name;
        std::function<void(QDialog&)> work;
        EditOutcome outcome;
    };
    const Act acts[] = {
        {"Save", [](QDialog& d) { Press(d, "Save"); }, EditOutcome::kSaved},
        {"Enter", [](QDialog& d) { Key(d, Qt::Key_Return); }, EditOutcome::kSaved},
        {"Cancel", [](QDialog& d) { Press(d, "Cancel"); }, EditOutcome::kNotSaved},
        {"Escape", [](QDialog& d) { Key(d, Qt::Key_Escape); }, EditOutcome::kNotSaved},
    };
    std::set<std::uint8_t> kinds;
    for (const char* klass : {"p/Outer", "demo/app/Modern", "module-info"}) {
        Load(klass);
        const std::vector<std::uint16_t> indexes = EveryEntryAndOddOnes();
        // Taken after the odd entries are in, so the comparison sees changes made by the editors
        // and not those made by the setup.
        const std::vector<std::uint8_t> before = Bytes();
        for (std::uint16_t index : indexes) {
            const std::uint8_t tag = context_.document.Class()->Pool()[index]->tag();
            kinds.insert(tag);
            for (const Act& act : acts) {
                SCOPED_TRACE(std::string(klass) + " #" + std::to_string(index) + " tag " + std::to_string(tag) + " " +
                             act.name);
                Drive<QDialog>(act.work);
                EXPECT_EQ(EditConstant(context_, nullptr, index), act.outcome);
                EXPECT_TRUE(ui_.dialog_drivers.empty());
                ASSERT_EQ(Bytes(), before);
                EXPECT_FALSE(context_.document.Class()->Modified());
            }
        }
    }
    // An exact set: it fails when a kind goes missing from the samples and also when a new one
    // turns up. Tag 17, CONSTANT_Dynamic, is the one defined kind that is not expected here.
    EXPECT_EQ(kinds, (std::set<std::uint8_t>{1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 15, 16, 18, 19, 20}));
    EXPECT_TRUE(Messages().empty());
}

TEST_F(ConstantEditorsTest, Utf8TextIsStoredOrRefused) {
    const std::uint16_t hello = IndexOf(kTagUtf8, u": hello");
    struct Case {
        const char* what;
        std::u16string typed;  // replaces the text
        std::deque<MessageAnswer> answers;
        bool saved;
        std::vector<std::u16string> messages;
        std::string stored;  // the bytes after; the old ones when not saved
    };
    // One byte over the limit: the length of a Utf8 entry is a 16-bit field, which ends at 65,535.
    const std::u16string too_long(65536, u'x');
    // The bytes, traced: U+DC00 alone becomes ED B0 80, while U+1F600 is first split into D83D and
    // DE00 and gives ED A0 BD ED B8 80. In the last case the text is C:\dir, whose backslash is
    // the third character counted from 1.
    const std::vector<Case> cases = {
        {"new text", u"h\u00e9llo", {}, true, {}, "h\xC3\xA9llo"},
        {"empty, No keeps the dialog open", u"", {MessageAnswer::kNo}, false,
         {u"Do you really want to set empty string ?"}, "hello"},
        {"empty, Yes stores it", u"", {MessageAnswer::kYes}, true, {u"Do you really want to set empty string ?"}, ""},
        {"65,536 bytes are refused", too_long, {MessageAnswer::kOk}, false, {std::u16string(kUtf8TooLongMessage)}, "hello"},
        {"a pasted lone surrogate is its own 3-byte form", std::u16string(1, char16_t(0xDC00)), {}, true, {},
         "\xED\xB0\x80"},
        {"an emoji is two 3-byte surrogates", u"\U0001F600", {}, true, {}, "\xED\xA0\xBD\xED\xB8\x80"},
        {"a backslash that starts no escape is refused", u"C:\\dir", {MessageAnswer::kOk}, false,
         {u"\"\\d\" at character 3 is not an escape: a backslash is written \\\\."}, "hello"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh load undoes what the previous case stored and clears the modified flag, which
        // the last check reads.
        Load("p/Outer");
        ui_.prompts.clear();
        ui_.message_answers = c.answers;
        Drive<CDlgEditUtf8>([&](CDlgEditUtf8& dialog) {
            EXPECT_EQ(dialog.windowTitle(), "Edit CONSTANT_Utf8");
            EXPECT_EQ(dialog.textEdit()->toPlainText(), "hello");
            dialog.textEdit()->setPlainText(ToQString(c.typed));
            Press(dialog, "Save");
            // A refused Save leaves the dialog open: the person cancels.
            if (dialog.result() != QDialog::Accepted) Press(dialog, "Cancel");
        });
        EXPECT_EQ(EditConstant(context_, nullptr, hello) == EditOutcome::kSaved, c.saved);
        EXPECT_EQ(Messages(), c.messages);
        EXPECT_EQ(Utf8At(context_.document.Class()->Pool(), hello)->String(), c.stored);
        EXPECT_EQ(context_.document.Class()->Modified(), c.saved);
    }
}

TEST_F(ConstantEditorsTest, ValueFormsFollowEachOtherAndSaveStoresTheBits) {
    struct Case {
        const char* what;
        std::uint8_t tag;
        std::u16string_view needle;  // in the entry's row text
        // Points to the accessor of the field to type in, decimal or hex. The driver calls it on
        // the open dialog and takes the opposite field as the one that must follow.
        QLineEdit* (CDlgEditVal::*edit)() const;
        QString typed;
        QString other_after;
        bool marks_after;
        bool saved;
        std::vector<std::u16string> messages;  // error boxes, each answered with OK
        std::uint64_t bits_after;
    };
    // -2 in 64-bit two's complement is FFFFFFFFFFFFFFFE, and 1.5 is a biased exponent of 127 with
    // the top mantissa bit set, 3FC00000. 4294967297 is 2^32 + 1: cut to 32 bits it would pass as
    // 1, so it has to be reported as an error.
    const std::vector<Case> cases = {
        {"Integer 12", kTagInteger, u"", &CDlgEditVal::decimalEdit, "12", "0000000C", true, true, {}, 12},
        {"Integer x", kTagInteger, u"", &CDlgEditVal::decimalEdit, "x", "error", false, false,
         {u"Please enter correct values."}, 0},
        {"Integer 12abc", kTagInteger, u"", &CDlgEditVal::decimalEdit, "12abc", "error", false, false,
         {u"Please enter correct values."}, 0},
        {"Integer 4294967297", kTagInteger, u"", &CDlgEditVal::decimalEdit, "4294967297", "error", false, false,
         {u"Please enter correct values."}, 0},
        {"Integer hex FFFFFFFF", kTagInteger, u"", &CDlgEditVal::hexEdit, "FFFFFFFF", "-1", true, true, {}, 0xFFFFFFFF},
        // From the 11th digit on the number is out of range; the 41st is not read at all.
        {"41 characters", kTagInteger, u"", &CDlgEditVal::decimalEdit, QString(41, '1'), "error", false, false,
         {u"Too much characters.", u"Please enter correct values."}, 0},
        {"Long 1234567890123", kTagLong, u"", &CDlgEditVal::decimalEdit, "-2", "FFFFFFFFFFFFFFFE", true, true, {},
         0xFFFFFFFFFFFFFFFE},
        {"Float 1.5", kTagFloat, u"", &CDlgEditVal::decimalEdit, "1.5", "3FC00000", true, true, {}, 0x3FC00000},
        {"Float NaN payload typed in hex", kTagFloat, u"", &CDlgEditVal::hexEdit, "7FC00001", "NaN", true, true, {},
         0x7FC00001},
        {"Double 0.1", kTagDouble, u"", &CDlgEditVal::decimalEdit, "0.1", "3FB999999999999A", true, true, {},
         0x3FB999999999999A},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Load("p/Outer");
        ui_.prompts.clear();
        const std::uint16_t index = FindTag(context_.document.Class()->Pool(), c.tag);
        const std::uint64_t bits_before = ValueBits(*context_.document.Class()->Pool()[index]);
        ui_.message_answers.assign(c.messages.size(), MessageAnswer::kOk);
        Drive<CDlgEditVal>([&](CDlgEditVal& dialog) {
            QLineEdit* edit = (dialog.*c.edit)();
            QLineEdit* other = edit == dialog.decimalEdit() ? dialog.hexEdit() : dialog.decimalEdit();
            // With the old text selected, the first typed key replaces it; otherwise the new
            // characters would be added to the old value.
            edit->selectAll();
            QTest::keyClicks(edit, c.typed);
            EXPECT_EQ(other->text(), c.other_after);
            EXPECT_EQ(dialog.decimalMark()->isChecked(), c.marks_after);
            EXPECT_EQ(dialog.hexMark()->isChecked(), c.marks_after);
            EXPECT_FALSE(dialog.decimalMark()->isEnabled());
            Press(dialog, "Save");
            if (dialog.result() != QDialog::Accepted) Press(dialog, "Cancel");
        });
        EXPECT_EQ(EditConstant(context_, nullptr, index) == EditOutcome::kSaved, c.saved);
        EXPECT_EQ(Messages(), c.messages);
        EXPECT_EQ(ValueBits(*context_.document.Class()->Pool()[index]), c.saved ? c.bits_after : bits_before);
    }
}

// Starts from the bits 7FF0000000000001, a NaN whose quiet bit is clear. Decimal text can say no
// more than "NaN", so only the hex field shows the payload, and Save has to keep it all the same.
TEST_F(ConstantEditorsTest, NaNPayloadIsShownAndKept) {
    const std::uint16_t index = AppendConstant(context_.document.Class()->Pool(),
                                               std::make_unique<CONSTANT_U32U32_info>(nullptr, kTagDouble, 0x7FF00000u, 1u));
    Drive<CDlgEditVal>([&](CDlgEditVal& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Edit CONSTANT_Double");
        EXPECT_EQ(dialog.decimalEdit()->text(), "NaN");
        EXPECT_EQ(dialog.hexEdit()->text(), "7FF0000000000001");
        Press(dialog, "Save");
    });
    EXPECT_EQ(EditConstant(context_, nullptr, index), EditOutcome::kSaved);
    EXPECT_EQ(ValueBits(*context_.document.Class()->Pool()[index]), 0x7FF0000000000001u);
    EXPECT_FALSE(context_.document.Class()->Modified());
}

TEST_F(ConstantEditorsTest, ModernKindsStoreWhatIsChosen) {
    Load("demo/app/Modern");
    const ConstantPool& pool = context_.document.Class()->Pool();
    const std::uint16_t handle = FindTag(pool, kTagMethodHandle);
    const std::uint16_t indy = FindTag(pool, kTagInvokeDynamic);
    const std::uint16_t method_type = FindTag(pool, kTagMethodType);
    ASSERT_TRUE(handle && indy && method_type);
    const std::uint16_t methodref = FindTag(pool, kTagMethodref);
    const std::uint16_t nat = FindTag(pool, kTagNameAndType);
    const std::uint16_t utf8 = FindTag(pool, kTagUtf8);

    Drive<CDlgEditHandle>([&](CDlgEditHandle& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Edit CONSTANT_MethodHandle");
        EXPECT_EQ(dialog.kindList()->count(), 9);
        EXPECT_EQ(dialog.kindList()->currentText(), "REF_invokeStatic");
        // Row and kind differ by one because kinds start at 1: row 4 is stored as kind 5, which is
        // checked below.
        dialog.kindList()->setCurrentIndex(4);  // REF_invokeVirtual
        dialog.referenceList()->setCurrentIndex(dialog.referenceList()->RowOf(methodref));
        Press(dialog, "Save");
    });
    EXPECT_EQ(EditConstant(context_, nullptr, handle), EditOutcome::kSaved);
    auto* h = ExactCast<const CONSTANT_U8U16_info>(pool[handle].get());
    EXPECT_EQ(h->First(), 5);
    EXPECT_EQ(h->Second(), methodref);

    // Tries 65536 first, one above the 16-bit range. The refused Save must leave the dialog open,
    // so that the same driver can correct the value to 3 and save again within the one
    // EditConstant call.
    Drive<CDlgEditDynamic>([&](CDlgEditDynamic& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Edit CONSTANT_InvokeDynamic");
        dialog.bootstrapEdit()->setText("65536");
        Press(dialog, "Save");
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        dialog.bootstrapEdit()->setText("3");
        dialog.nameAndTypeList()->setCurrentIndex(dialog.nameAndTypeList()->RowOf(nat));
        Press(dialog, "Save");
    });
    // Set after Drive but still in time, because the driver does not run until EditConstant opens
    // the dialog.
    ui_.message_answers = {MessageAnswer::kOk};
    EXPECT_EQ(EditConstant(context_, nullptr, indy), EditOutcome::kSaved);
    EXPECT_EQ(Messages(), std::vector<std::u16string>{u"Please enter correct values."});
    auto* d = ExactCast<const CONSTANT_U16U16_info>(pool[indy].get());
    EXPECT_EQ(d->First(), 3);
    EXPECT_EQ(d->Second(), nat);

    Drive<QDialog>([&](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Edit CONSTANT_MethodType");
        auto* list = dialog.findChild<ChooserCombo*>();
        list->setCurrentIndex(list->RowOf(utf8));
        Press(dialog, "Save");
    });
    EXPECT_EQ(EditConstant(context_, nullptr, method_type), EditOutcome::kSaved);
    EXPECT_EQ(ExactCast<const CONSTANT_U16_info>(pool[method_type].get())->Value(), utf8);
    EXPECT_TRUE(context_.document.Class()->Modified());

    // Saved, loaded again: the same entries.
    std::unique_ptr<CClassFile> reloaded = SaveAndReload();
    EXPECT_EQ(ExactCast<const CONSTANT_U8U16_info>(reloaded->Pool()[handle].get())->Second(), methodref);
    EXPECT_EQ(ExactCast<const CONSTANT_U16U16_info>(reloaded->Pool()[indy].get())->First(), 3);
}

TEST_F(ConstantEditorsTest, ShowReferencesListsThePlacesOfTheEditedEntry) {
    const std::uint16_t hello = IndexOf(kTagUtf8, u": hello");
    Drive<CDlgEditUtf8>([&](CDlgEditUtf8& dialog) {
        // Queued while the outer driver is running, because it is the Show References button that
        // opens the next dialog. The window has to be rejected here, or the Press below would not
        // return.
        Drive<ListWindow>([](ListWindow& window) {
            EXPECT_EQ(window.mode(), ListWindow::Mode::kReferences);
            // The String entry that holds "hello" uses it.
            EXPECT_EQ(window.windowTitle(), "References (1)");
            EXPECT_EQ(window.rows().size(), 1u);
            window.reject();
        });
        Press(dialog, "Show References");
        EXPECT_TRUE(dialog.isVisible()) << "the editor stays open";
        Press(dialog, "Cancel");
    });
    EXPECT_EQ(EditConstant(context_, nullptr, hello), EditOutcome::kNotSaved);
    EXPECT_TRUE(ui_.dialog_drivers.empty());
}

TEST_F(ConstantEditorsTest, KindsWithoutEditorOpenNothing) {
    const std::size_t slot_count = context_.document.Class()->Pool().size();
    // Index 0, the first index past the last slot and one far beyond it: none of them names an
    // entry. No driver is queued, and the empty prompts show that the refusal comes without a
    // message.
    for (std::uint16_t index : {std::uint16_t{0}, static_cast<std::uint16_t>(slot_count), std::uint16_t{65534}}) {
        EXPECT_EQ(EditConstant(context_, nullptr, index), EditOutcome::kNoEditor);
    }
    EXPECT_TRUE(ui_.prompts.empty());
}

}  // namespace
}  // namespace vel
