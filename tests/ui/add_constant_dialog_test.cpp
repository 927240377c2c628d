// Adding constant pool entries of every kind, cancelling them, the limits of the pool, and a class
// edited with the editors that the JVM then runs.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <fstream>

#include "app/add_constant.h"
#include "editor_fixture.h"
#include "model/constant_pool.h"
#include "ui/common/qt_text.h"
#include "ui/editors/access_flags_dialog.h"
#include "ui/editors/add_constant_dialog.h"
#include "ui/editors/edit_constant.h"
#include "ui/editors/edit_utf8_dialog.h"
#include "ui/editors/edit_value_dialog.h"

namespace vel {
namespace {

using test::EditorTest;
using test::Key;
using test::Press;

// An add takes two dialogs: first the kind list, then the editor for the new entry. Tests queue
// the scripts in that order and then call AddConstant, which runs them.
class AddConstantTest : public EditorTest {
protected:
    // Scripts the add dialog: choose `tag`, press Add.
    void ChooseKind(std::uint8_t tag) {
        // The tag is copied into the script, which runs only after this method has returned.
        Drive<CDlgAddCPItem>([tag](CDlgAddCPItem& dialog) {
            EXPECT_EQ(dialog.windowTitle(), "Add Constant Pool Item");
            EXPECT_EQ(dialog.kindList()->currentIndex(), 0);
            // The row is looked up by the tag stored as its data, so the test does not depend on
            // the order or the wording of the list.
            dialog.kindList()->setCurrentIndex(dialog.kindList()->findData(tag));
            Press(dialog, "Add");
            // A refused Add leaves the dialog open: the person cancels.
            if (dialog.isVisible()) Press(dialog, "Cancel");
        });
    }
    // Fills the pool with Integer entries up to `slot_count` slot_count.
    void FillPoolTo(std::size_t slot_count) {
        ConstantPool& pool = context_.document.Class()->Pool();
        // An Integer takes one slot, so the size grows by one each time and stops exactly at the
        // wanted count. The size includes the unused slot 0.
        while (pool.size() < slot_count) {
            AppendConstant(pool, std::make_unique<CONSTANT_U32_info>(nullptr, kTagInteger,
                                                                     static_cast<std::uint32_t>(pool.size())));
        }
        // Also catches a pool that was larger than asked for from the start, where the loop adds
        // nothing.
        ASSERT_EQ(pool.size(), slot_count);
    }
};

// Each kind is added to a freshly loaded class, then checked in memory, as written bytes where
// they are known, and once more after saving and reloading.
TEST_F(AddConstantTest, EveryKindAddedSavedSerializedAndReloaded) {
    struct Case {
        std::uint8_t tag;
        std::function<void(QDialog&)> editor;  // works the editor opened on the new entry
        std::string bytes;                     // the new entry as written
    };
    auto save = [](QDialog& d) { Press(d, "Save"); };
    // Types into the decimal field and saves. The cast to a reference throws if another editor
    // than the value editor opened.
    auto value = [](const char* text) {
        return [text](QDialog& d) {
            auto& dialog = dynamic_cast<CDlgEditVal&>(d);
            dialog.decimalEdit()->selectAll();
            QTest::keyClicks(dialog.decimalEdit(), text);
            Press(d, "Save");
        };
    };
    // The bytes start with the tag and are big-endian. Integer -2 is FF FF FF FE, float 1.5 is 3F
    // C0 00 00, and long 258 is 0x0102, so it ends in 1, 2. Kinds with an empty string refer to
    // other entries, whose indexes depend on the pool, so their bytes are not compared.
    const std::vector<Case> cases = {
        {kTagUtf8, [](QDialog& d) {
             dynamic_cast<CDlgEditUtf8&>(d).textEdit()->setPlainText("abc");
             Press(d, "Save");
         }, {1, 0, 3, 'a', 'b', 'c'}},
        {kTagInteger, value("-2"), {3, '\xFF', '\xFF', '\xFF', '\xFE'}},
        {kTagFloat, value("1.5"), {4, 0x3F, '\xC0', 0, 0}},
        {kTagLong, value("258"), {5, 0, 0, 0, 0, 0, 0, 1, 2}},
        {kTagDouble, value("2"), {6, 0x40, 0, 0, 0, 0, 0, 0, 0}},
        {kTagClass, save, {}},
        {kTagString, save, {}},
        {kTagFieldref, save, {}},
        {kTagMethodref, save, {}},
        {kTagInterfaceMethodref, save, {}},
        {kTagNameAndType, save, {}},
        {kTagMethodHandle, save, {}},
        {kTagMethodType, save, {}},
        {kTagDynamic, save, {}},
        {kTagInvokeDynamic, save, {}},
        {kTagModule, save, {}},
        {kTagPackage, save, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.tag));
        Load("p/Outer");
        // The size before the add is also the index at which the new entry must land.
        const std::size_t slot_count = context_.document.Class()->Pool().size();
        ChooseKind(c.tag);
        // The base class QDialog is enough here, since the class of the editor differs from kind
        // to kind.
        Drive<QDialog>(c.editor);
        ASSERT_TRUE(AddConstant(context_, nullptr));
        EXPECT_TRUE(ui_.dialog_drivers.empty());
        EXPECT_TRUE(context_.document.Class()->Modified());
        ConstantPool& pool = context_.document.Class()->Pool();
        // A Long or Double takes two slots in a class file, and the index after it stays unused,
        // so the pool grows by two.
        ASSERT_EQ(pool.size(), slot_count + (TakesTwoSlots(c.tag) ? 2 : 1));
        ASSERT_TRUE(pool[slot_count]);
        EXPECT_EQ(pool[slot_count]->tag(), c.tag);
        if (!c.bytes.empty()) {
            // Size() covers the tag too: the Utf8 "abc" is 1 tag byte, 2 length bytes and 3
            // characters, 6 in all.
            std::string written(pool[slot_count]->Size(), '\0');
            ASSERT_TRUE(pool[slot_count]->Write(std::span(reinterpret_cast<std::uint8_t*>(written.data()), written.size())));
            EXPECT_EQ(written, c.bytes);
        }
        // Reloading shows that the entry kept its index and that the slots around it were written
        // so that the class can be read again.
        std::unique_ptr<CClassFile> reloaded = SaveAndReload();
        ASSERT_EQ(reloaded->Pool().size(), pool.size());
        EXPECT_EQ(reloaded->Pool()[slot_count]->tag(), c.tag);
    }
    EXPECT_TRUE(Messages().empty());
}

// The new entry is in the pool while its editor is open, so leaving the editor must take it out
// again. The Long in the list checks that both of its slots go.
TEST_F(AddConstantTest, CancelOrEscapeInTheEditorTakesTheEntryAway) {
    for (std::uint8_t tag : {kTagUtf8, kTagLong, kTagClass, kTagMethodref, kTagInvokeDynamic}) {
        for (bool escape : {false, true}) {
            SCOPED_TRACE(std::to_string(tag) + (escape ? " Escape" : " Cancel"));
            // The class is not reloaded between the passes, so anything left behind by one would
            // carry over to the next.
            const std::vector<std::uint8_t> before = Bytes();
            ChooseKind(tag);
            Drive<QDialog>([escape](QDialog& d) {
                if (escape) {
                    Key(d, Qt::Key_Escape);
                } else {
                    Press(d, "Cancel");
                }
            });
            EXPECT_FALSE(AddConstant(context_, nullptr));
            EXPECT_EQ(Bytes(), before);
            EXPECT_FALSE(context_.document.Class()->Modified());
        }
    }
    // Escape and Cancel in the add dialog itself.
    const std::vector<std::uint8_t> before = Bytes();
    // No editor is scripted after these two, because leaving the kind list must end the add at
    // once.
    Drive<CDlgAddCPItem>([](CDlgAddCPItem& d) { Key(d, Qt::Key_Escape); });
    EXPECT_FALSE(AddConstant(context_, nullptr));
    Drive<CDlgAddCPItem>([](CDlgAddCPItem& d) { Press(d, "Cancel"); });
    EXPECT_FALSE(AddConstant(context_, nullptr));
    EXPECT_EQ(Bytes(), before);
}

// Return is pressed without choosing a row, so the preselected first kind, Utf8, is added; the
// title of the next dialog shows it.
TEST_F(AddConstantTest, EnterAddsTheKindChosen) {
    Drive<CDlgAddCPItem>([](CDlgAddCPItem& d) { Key(d, Qt::Key_Return); });
    Drive<QDialog>([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Edit CONSTANT_Utf8");
        Press(d, "Cancel");
    });
    EXPECT_FALSE(AddConstant(context_, nullptr));
}

TEST_F(AddConstantTest, APoolEndingInALongWithoutItsSlot) {
    ConstantPool& pool = context_.document.Class()->Pool();
    // Pushing the entry directly, without AppendConstant, leaves the pool ending in a Long that
    // has no empty slot after it.
    pool.push_back(std::make_unique<CONSTANT_U32U32_info>(nullptr, kTagLong, 0u, 5u));
    const std::size_t slot_count = pool.size();
    ChooseKind(kTagInteger);
    Drive<QDialog>([](QDialog& d) { Press(d, "Cancel"); });
    EXPECT_FALSE(AddConstant(context_, nullptr));
    EXPECT_EQ(pool.size(), slot_count) << "the padding went with the entry";

    ChooseKind(kTagInteger);
    Drive<QDialog>([](QDialog& d) { Press(d, "Save"); });
    ASSERT_TRUE(AddConstant(context_, nullptr));
    // The missing slot goes in first and the Integer after it. With a size of n before, index n is
    // null, the entry is at n + 1 and the size is n + 2.
    EXPECT_EQ(pool.size(), slot_count + 2);
    EXPECT_EQ(pool[slot_count], nullptr);
    std::unique_ptr<CClassFile> reloaded = SaveAndReload();
    EXPECT_EQ(reloaded->Pool()[slot_count + 1]->tag(), kTagInteger);
}

TEST_F(AddConstantTest, MissingEntriesAreNamed) {
    // A pool without Utf8: the kinds that name one are refused before anything is appended.
    ConstantPool& pool = context_.document.Class()->Pool();
    // Only the unused slot 0 stays, so the pool counts as empty.
    pool.resize(1);
    ui_.message_answers.assign(5, MessageAnswer::kOk);  // the five refusals below
    // One message per kind, three in all; the Methodref below adds the other two. ChooseKind
    // presses Cancel after each, because a refused add leaves the kind list open.
    for (std::uint8_t tag : {kTagClass, kTagString, kTagNameAndType}) {
        ChooseKind(tag);
        EXPECT_FALSE(AddConstant(context_, nullptr));
        EXPECT_EQ(pool.size(), 1u);
    }
    // A reference kind names everything it lacks and stops: no editor offering only "NULL".
    ChooseKind(kTagMethodref);
    EXPECT_FALSE(AddConstant(context_, nullptr));
    EXPECT_TRUE(ui_.dialog_drivers.empty());
    EXPECT_EQ(pool.size(), 1u);
    EXPECT_EQ(Messages(), (std::vector<std::u16string>{
                              u"You've to add CONSTANT_Utf8 object first.", u"You've to add CONSTANT_Utf8 object first.",
                              u"You've to add CONSTANT_Utf8 object first.",
                              u"You've to add CONSTANT_Class object first.",
                              u"You've to add CONSTANT_NameAndType object first."}));
}

// The pool may hold 65,535 slots at most, the largest count that the two-byte field of a class
// file can store. The rows come at that limit from both sides with kinds of one and of two slots.
TEST_F(AddConstantTest, LimitsOfThePool) {
    struct Case {
        std::size_t slot_count;
        std::uint8_t tag;
        bool added;
    };
    const Case cases[] = {
        {65533, kTagDouble, true},   // ends at 65,535 slot_count
        {65534, kTagInteger, true},  // takes the last index, 65,534
        {65534, kTagLong, false},    // would need 65,536 slot_count
        {65535, kTagUtf8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot_count);
        Load("p/Outer");
        // Messages from an earlier row would otherwise be counted with those of this one.
        ui_.prompts.clear();
        FillPoolTo(c.slot_count);
        ChooseKind(c.tag);
        // The editor is scripted only when the add succeeds. After a refusal it would stay in the
        // queue and fail the check below.
        if (c.added) Drive<QDialog>([](QDialog& d) { Press(d, "Save"); });
        if (!c.added) ui_.message_answers = {MessageAnswer::kOk};  // the pool is full
        EXPECT_EQ(AddConstant(context_, nullptr), c.added);
        EXPECT_TRUE(ui_.dialog_drivers.empty());
        if (c.added) {
            EXPECT_EQ(context_.document.Class()->Pool().size(), 65535u);
            // A full pool must also survive being written and read, with its count still in range.
            std::unique_ptr<CClassFile> reloaded = SaveAndReload();
            EXPECT_EQ(reloaded->Pool().size(), 65535u);
        } else {
            EXPECT_EQ(context_.document.Class()->Pool().size(), c.slot_count);
            EXPECT_EQ(Messages(), std::vector<std::u16string>{std::u16string(kPoolFullMessage)});
        }
    }
}

// Goes through all the editors in turn on one class and then lets a real JVM judge the result,
// which finds broken indexes or lengths that the model itself would accept.
TEST_F(AddConstantTest, AClassEditedWithTheEditorsRunsOnTheJvm) {
    std::optional<std::string> java = test::JdkTool("java");
    ASSERT_TRUE(java);
    // "counter=" becomes "count=", the Integer 100000 becomes 7, the class becomes final, and a new
    // Utf8 entry is added.
    const std::uint16_t text = IndexOf(kTagUtf8, u": counter=");
    Drive<QDialog>([](QDialog& d) {
        dynamic_cast<CDlgEditUtf8&>(d).textEdit()->setPlainText("count=");
        Press(d, "Save");
    });
    ASSERT_EQ(EditConstant(context_, nullptr, text), EditOutcome::kSaved);
    const std::uint16_t limit = FindTag(context_.document.Class()->Pool(), kTagInteger);
    Drive<QDialog>([](QDialog& d) {
        auto& dialog = dynamic_cast<CDlgEditVal&>(d);
        // The value goes in through the hexadecimal field this time; 7 is the same number in both
        // notations.
        dialog.hexEdit()->selectAll();
        QTest::keyClicks(dialog.hexEdit(), "7");
        Press(d, "Save");
    });
    ASSERT_EQ(EditConstant(context_, nullptr, limit), EditOutcome::kSaved);
    Drive<CDlgEditFlags>([](CDlgEditFlags& d) {
        for (QCheckBox* box : d.boxes()) {
            if (box->text() == "final") QTest::mouseClick(box, Qt::LeftButton);
        }
        Press(d, "Save");
    });
    std::optional<std::uint16_t> flags = EditAccessFlags(context_, nullptr, FlagsOwner::kClass, context_.document.Class()->AccessFlags());
    ASSERT_EQ(flags, context_.document.Class()->AccessFlags() | 0x0010);
    // EditAccessFlags has only returned the new flags, so they are set here before the class is
    // saved.
    context_.document.Class()->SetAccessFlags(*flags);
    ChooseKind(kTagUtf8);
    Drive<QDialog>([](QDialog& d) {
        dynamic_cast<CDlgEditUtf8&>(d).textEdit()->setPlainText("added");
        Press(d, "Save");
    });
    ASSERT_TRUE(AddConstant(context_, nullptr));

    // The edited class beside the untouched nested classes.
    const std::filesystem::path dir = temp_.path() / "run";
    // The JVM looks for p.Outer in a directory named after its package. The nested classes must
    // lie beside it because the program needs them to run.
    std::filesystem::create_directories(dir / "p");
    for (const char* nested : {"Outer$1.class", "Outer$1Local.class"}) {
        std::filesystem::copy_file(ClassesDir() / "p" / nested, dir / "p" / nested);
    }
    ASSERT_TRUE(context_.document.Class()->Save(Utf8ToUtf16((dir / "p" / "Outer.class").string())));
    test::CommandResult run = test::RunCommand({*java, "-cp", dir.string(), "p.Outer"});
    EXPECT_EQ(run.exit_code, 0) << run.output;
    // The output shows both edits at work: the new text "count=" and the new limit 7 in place of
    // 100000.
    EXPECT_EQ(run.output, "count=1 limit=7\n");
}

}  // namespace
}  // namespace vel
