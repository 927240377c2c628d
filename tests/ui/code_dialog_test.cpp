// The Code editor, its listing, the patch editor and the opcode help window on a javac-built class,
// driven as a person would; and the round trip of a patch through save, javap and the JVM.

#include <algorithm>

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>

#include "app/code_location.h"
#include "base/text_convert.h"
#include "java_build.h"
#include "scripted_context.h"
#include "scripted_interaction.h"
#include "text/code_listing.h"
#include "text/utf8_text.h"
#include "ui/code/code_dialog.h"
#include "ui/code/code_listing_model.h"
#include "ui/code/code_listing_page.h"
#include "ui/code/column_chooser.h"
#include "ui/code/find_dialog.h"
#include "ui/code/instruction_dialog.h"
#include "ui/code/opcode_help_window.h"
#include "ui/code/patch_editor.h"
#include "ui/common/list_view.h"
#include "ui/common/menu_resources.h"
#include "ui/common/qt_text.h"
#include "ui/common/qt_user_interaction.h"
#include "ui/main/list_window.h"
#include "ui/editors/add_attribute_dialog.h"
#include "ui/common/font.h"
#include "ui/common/text_table.h"
#include "ui/editors/edit_exception.h"
#include "ui/editors/simple_edit_dec.h"
#include "ui_test_support.h"

namespace vel {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Each method serves a purpose. value() compiles to just iconst_1 and ireturn, which is easy to
// patch by hand. pick() has a switch, several stores to one local and two catch clauses, which
// give it two exception table entries. main() prints value(), so a patch shows in the output of
// the JVM.
constexpr char kPatchSource[] = R"java(
public class Patch {
    static int value() { return 1; }
    static int pick(int x) {
        int r;
        try {
            switch (x) { case 0: r = 10; break; case 1: r = 11; break; default: r = x / (x - 2); }
        } catch (ArithmeticException e) {
            r = -1;
        } catch (RuntimeException e) {
            r = -2;
        }
        return r;
    }
    public static void main(String[] args) { System.out.println(value()); }
}
)java";

std::u16string U16(const fs::path& path) { return Utf8ToUtf16(path.string()); }

// The dialog a driver gets, shown as its exec() would show it (a hidden dialog's buttons do not
// take Enter).
template <typename Dialog>
Dialog& Shown(ModalDialog handle) {
    // The cast is to a reference, so a dialog of another type than the script expects throws
    // std::bad_cast instead of being driven wrongly.
    auto& dialog = dynamic_cast<Dialog&>(DialogOf(handle));
    dialog.show();
    return dialog;
}

// Compiles the source above for each test, loads the class into the document and scripts the modal
// dialogs. A test queues its drivers in ui_.dialog_drivers first and then triggers the command
// that opens the dialog; a driver works the dialog's widgets and returns its result.
class CodeDialogTest : public testing::Test {
protected:
    void SetUp() override {
        VEL_REQUIRE_JDK();
        // Targeting Java 8 keeps the class file format independent of the JDK that happens to run
        // the tests.
        build_ = test::CompileJava(temp_.path(), {{"Patch.java", kPatchSource}}, {"--release", "8"});
        ASSERT_TRUE(build_.ok) << build_.error;
        class_path_ = build_.classes_dir / "Patch.class";
        context_.document.Reset(std::make_unique<CClassFile>(context_.logger.get()));
        ASSERT_TRUE(context_.document.Class()->Load(U16(class_path_)));
        // The short descriptions, operand stack texts and help window records all come from this
        // reference, so a failed load has to stop the test here.
        context_.opcodeReference.Load(Utf8ToUtf16(VELLMORA_PROGRAM_DIR "/"));
        ASSERT_FALSE(context_.opcodeReference.LoadFailed());
    }
    void TearDown() override { EXPECT_TRUE(ui_.dialog_drivers.empty()) << "a scripted dialog was not opened"; }

    // Looks a method up by name alone, which is enough because the source has no overloads. The
    // reference points into the loaded class, so it must be fetched again after a Reset or a
    // reload.
    CAttrCode& CodeOf(std::u16string_view method) {
        for (auto& member : context_.document.Class()->Methods()) {
            if (Utf8EntryText(Utf8At(context_.document.Class()->Pool(), member->NameIndex())) == method) {
                return *FindCodeAttribute(*member);
            }
        }
        ADD_FAILURE() << "no method";
        // A reference has to be returned even after the failure was recorded, so the first
        // method's code stands in.
        return *FindCodeAttribute(*context_.document.Class()->Methods().front());
    }

    // The editor is given a location to find the code by, not a reference to it, which is what
    // lets it carry on after the class has been reloaded.
    CodeLocation LocationOf(const CAttrCode& code) {
        std::optional<CodeLocation> location = LocateCode(*context_.document.Class(), code);
        EXPECT_TRUE(location) << "the code is not in the class";
        return location.value_or(CodeLocation{});
    }

    std::unique_ptr<CDlgCode> Open(CAttrCode& code) {
        auto dialog = std::make_unique<CDlgCode>(context_, LocationOf(code), nullptr);
        dialog->show();
        // Several tests click at positions taken from visualRect or send keys, both of which need
        // a window that is laid out and on screen.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        return dialog;
    }

    // Selects whole rows and leaves the last one listed as the current row. For {1, 2} rows 1 and
    // 2 are selected and 2 is current.
    static void SelectRows(CodeTableView& table, std::initializer_list<int> rows) {
        table.clearSelection();
        bool first = true;
        for (int row : rows) {
            auto flags = QItemSelectionModel::Select | QItemSelectionModel::Rows;
            // Only the first row carries the Clear flag; with it on the later ones, each would
            // drop the rows selected before it.
            table.selectionModel()->setCurrentIndex(table.model()->index(row, 0),
                                                    first ? flags | QItemSelectionModel::Clear : flags);
            first = false;
        }
    }

    // Scripts the patch editor: replaces its text with `typed` and presses `key` in the edit.
    void ScriptPatch(std::string typed, Qt::Key key = Qt::Key_Return, QString* opened_with = nullptr) {
        // The lambda runs later, when the dialog opens, so the text and the key are captured by
        // value. `opened_with` is only a pointer and its target has to live until then.
        ui_.dialog_drivers.push_back([typed, key, opened_with](ModalDialog handle) {
            auto& editor = Shown<CDlgMiniHexEdit>(handle);
            // Read before the text is replaced, as this is what the editor showed for the
            // instruction.
            if (opened_with) *opened_with = editor.edit()->toPlainText();
            editor.edit()->selectAll();
            QTest::keyClick(editor.edit(), Qt::Key_Delete);
            // Typing key by key sends the text through the editor's input filter. An empty `typed`
            // leaves the edit empty after the Delete.
            QTest::keyClicks(editor.edit(), QString::fromStdString(typed));
            QTest::keyClick(editor.edit(), key);
            return editor.result();
        });
    }
    // With `ok` false the boxes are set all the same and the chooser is left by Escape, so a test
    // can check that the ticks made before a cancel are ignored.
    void ScriptColumns(bool address, bool hex, bool instruction, bool ok = true) {
        ui_.dialog_drivers.push_back([=](ModalDialog handle) {
            auto& chooser = Shown<ColumnChooser>(handle);
            chooser.addressBox()->setChecked(address);
            chooser.hexBox()->setChecked(hex);
            chooser.instructionBox()->setChecked(instruction);
            if (ok) QTest::keyClick(&chooser, Qt::Key_Return);
            else QTest::keyClick(&chooser, Qt::Key_Escape);
            return chooser.result();
        });
    }

    test::TempDir temp_;
    test::JavaBuild build_;
    fs::path class_path_;
    test::ScriptedInteraction ui_;
    // Declared last because its initializer uses temp_ and ui_. Members are built in declaration
    // order and destroyed in reverse, so both outlive the context.
    AppContext context_ = test::ScriptedContext(U16(temp_.path()) + u"/", ui_);
};

TEST_F(CodeDialogTest, ShowsTheCodeInOneTableOfThreeColumns) {
    // The member name in the context is what puts " - pick" in the window title; the end of the
    // test clears it and gets the plain title.
    context_.editedMemberName = u"pick";
    CAttrCode& code = CodeOf(u"pick");
    auto dialog = Open(code);
    EXPECT_EQ(dialog->windowTitle(), "Code editor - pick");
    EXPECT_EQ(dialog->minimumSize(), QSize(600, 300));
    EXPECT_EQ(dialog->codeLengthEdit()->text(), QString::number(code.Code().size()));
    EXPECT_EQ(dialog->maxStackEdit()->text(), QString::number(code.MaxStack()));
    EXPECT_EQ(dialog->maxLocalsEdit()->text(), QString::number(code.MaxLocals()));
    EXPECT_EQ(dialog->exceptionsCountEdit()->text(), "2");
    EXPECT_EQ(dialog->attributesCountEdit()->text(), QString::number(code.Attributes().size()));
    // Address, hex and text are columns of one view, so they scroll and select together.
    EXPECT_EQ(dialog->listing()->findChildren<QTableView*>().size(), 1);

    const CodeListingModel& model = *dialog->listing()->model();
    // The expected rows come from the same listing function applied to the same bytes, so this
    // checks that the model shows them unchanged, not that the decoding is right.
    std::vector<CodeListingRow> expected = CodeListingRows(code.Code(), &context_.document.Class()->Pool());
    ASSERT_EQ(model.rowCount(), static_cast<int>(expected.size()));
    ASSERT_EQ(model.columnCount(), 3);
    for (int row = 0; row < model.rowCount(); ++row) {
        const auto& want = expected[static_cast<std::size_t>(row)];
        EXPECT_EQ(ToU16(model.index(row, 0).data().toString()), want.address);
        EXPECT_EQ(ToU16(model.index(row, 1).data().toString()), want.hex);
        EXPECT_EQ(ToU16(model.index(row, 2).data().toString()), want.text);
    }
    // The editor opens with nothing selected, which is why commands need a rule for having no
    // current row.
    EXPECT_TRUE(dialog->listing()->table()->selectionModel()->selectedRows().isEmpty());

    context_.editedMemberName.reset();
    CDlgCode plain(context_, LocationOf(code), nullptr);
    EXPECT_EQ(plain.windowTitle(), "Code editor");
}

TEST_F(CodeDialogTest, CurrentRowShowsItsOpcodeTexts) {
    CAttrCode& code = CodeOf(u"value");  // iconst_1, ireturn
    auto dialog = Open(code);
    CDlgCodeEditor& listing = *dialog->listing();
    SelectRows(*listing.table(), {1});
    // 0xAC is the opcode of ireturn, the instruction in row 1.
    const OpcodeHelpRecord& ireturn = context_.opcodeReference.RecordOrNoData(0xAC);
    EXPECT_EQ(listing.shortDescriptionEdit()->text(), QString::fromUtf8(ireturn.short_description.data(),
                                                                        static_cast<qsizetype>(ireturn.short_description.size())));
    EXPECT_EQ(listing.operandStackEdit()->text(), QString::fromUtf8(ireturn.operand_stack.data(),
                                                                    static_cast<qsizetype>(ireturn.operand_stack.size())));
    // Without this the comparisons above would also pass if the reference held two empty texts.
    EXPECT_FALSE(listing.shortDescriptionEdit()->text().isEmpty());
}

// One patch: the code before, the row selected (-1 for none), the keys typed, the key that ends
// the editor, and the code expected afterwards. `modified` also decides whether exactly one
// codeChanged signal or none is expected.
struct PatchCase {
    const char* name;
    Bytes code;
    int row;
    std::string typed;
    Qt::Key key;
    Bytes result;
    bool modified;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of PatchCase.
void PrintTo(const PatchCase& c, std::ostream* out) { *out << c.name; }

class CodePatchTest : public CodeDialogTest, public testing::WithParamInterface<PatchCase> {};

TEST_P(CodePatchTest, PatchTheCurrentInstruction) {
    const PatchCase& c = GetParam();
    CAttrCode& code = CodeOf(u"value");
    // Written straight into the class before the editor opens. The listing is then built from
    // these bytes, and since no command was used the class still counts as unmodified.
    code.Code() = c.code;
    auto dialog = Open(code);
    CDlgCodeEditor& listing = *dialog->listing();
    if (c.row >= 0) SelectRows(*listing.table(), {c.row});
    // Attached before the command runs, or the signal would be missed.
    QSignalSpy changed(&listing, &CDlgCodeEditor::codeChanged);
    ScriptPatch(c.typed, c.key);
    listing.RunCommand(command::kCodeEditOpcode);
    EXPECT_EQ(code.Code(), c.result);
    EXPECT_EQ(context_.document.Class()->Modified(), c.modified);
    EXPECT_EQ(changed.count(), c.modified ? 1 : 0);
    EXPECT_EQ(dialog->codeLengthEdit()->text(), QString::number(c.result.size()));
    // A patch can move the instruction boundaries, so the rows have to be rebuilt. Only their
    // number is compared, so no pool is needed.
    EXPECT_EQ(listing.model()->Rows().size(), CodeListingRows(c.result, nullptr).size());
}

// iload_0 (row 0), invokestatic #2 (row 1, offset 1), ireturn (row 2, offset 4).
const Bytes kSample{0x1A, 0xB8, 0x00, 0x02, 0xAC};

// The typed bytes overwrite the code from the instruction's offset on, and nothing is shifted.
// "00" over the invokestatic at offset 1 gives 1A 00 00 02 AC, which reads as five one-byte
// instructions where there were three. "10 7F" at offset 0 also overwrites the B8 after it. The
// code grows only when the bytes run past its end: three bytes at offset 4 make a length of 7.
INSTANTIATE_TEST_SUITE_P(
    Cases, CodePatchTest,
    testing::Values(
        PatchCase{"same length", kSample, 1, "b8 00 07", Qt::Key_Return, {0x1A, 0xB8, 0x00, 0x07, 0xAC}, true},
        PatchCase{"shorter leaves the old bytes", kSample, 1, "00", Qt::Key_Enter, {0x1A, 0x00, 0x00, 0x02, 0xAC}, true},
        PatchCase{"longer overwrites the next", kSample, 0, "10 7F", Qt::Key_Return, {0x10, 0x7F, 0x00, 0x02, 0xAC}, true},
        PatchCase{"last instruction grows the code", kSample, 2, "B8 00 02", Qt::Key_Return,
                  {0x1A, 0xB8, 0x00, 0x02, 0xB8, 0x00, 0x02}, true},
        PatchCase{"no current row patches row 0", kSample, -1, "1B", Qt::Key_Return, {0x1B, 0xB8, 0x00, 0x02, 0xAC}, true},
        PatchCase{"typed letters other than a to f are dropped", kSample, 0, "x1gb", Qt::Key_Return,
                  {0x1B, 0xB8, 0x00, 0x02, 0xAC}, true},
        PatchCase{"Escape leaves the code", kSample, 1, "00", Qt::Key_Escape, kSample, false},
        PatchCase{"Enter without digits leaves the code", kSample, 1, "", Qt::Key_Return, kSample, false},
        PatchCase{"empty code takes the typed bytes", {}, -1, "04 AC", Qt::Key_Return, {0x04, 0xAC}, true}));

// The class file format limits a method's code to 65535 bytes. 65534 nops and one ireturn reach
// exactly that, and three bytes typed at offset 65534 would end at 65537, so the patch is refused
// with a message and the code stays as it was.
TEST_F(CodeDialogTest, PatchPastTheLongestCodeIsRefused) {
    CAttrCode& code = CodeOf(u"value");
    code.Code().assign(65534, 0x00);
    code.Code().push_back(0xAC);  // the last row, at 65534
    auto dialog = Open(code);
    CDlgCodeEditor& listing = *dialog->listing();
    // Every instruction here is one byte long, so the row number equals the offset.
    SelectRows(*listing.table(), {65534});
    ScriptPatch("B8 00 02");
    ui_.message_answers = {MessageAnswer::kOk};
    listing.RunCommand(command::kCodeEditOpcode);
    EXPECT_EQ(code.Code().size(), 65535u);
    EXPECT_EQ(code.Code().back(), 0xAC);
    EXPECT_FALSE(context_.document.Class()->Modified());
    ASSERT_EQ(ui_.MessageTexts().size(), 1u);
    EXPECT_NE(ui_.MessageTexts()[0].find(u"65535"), std::u16string::npos);
}

// Builds the patch editor directly, without the listing or a scripted dialog, to watch its labels
// after each input. The length label holds either the length of the typed instruction or the
// reason why it does not fit.
TEST_F(CodeDialogTest, PatchEditorDecodesAsYouTypeAndFiltersInput) {
    CAttrCode& code = CodeOf(u"value");
    code.Code() = {0x00, 0xB6, 0x00, 0x05, 0xB1};
    CDlgMiniHexEdit editor(context_, code, 1, QPoint(10, 10), nullptr);
    editor.show();
    EXPECT_EQ(editor.edit()->toPlainText(), "B6 00 05");
    EXPECT_EQ(editor.lengthLabel()->text(), "3");
    EXPECT_TRUE(editor.instructionLabel()->text().startsWith("invokevirtual"));

    editor.edit()->selectAll();
    // Of these four keys only b is a hex digit, and it is shown in upper case.
    QTest::keyClicks(editor.edit(), "gbx-");
    EXPECT_EQ(editor.edit()->toPlainText(), "B");
    // One byte is being put where a three-byte instruction stands, so the label warns that the
    // patch ends inside the old one. The single digit B is read as the byte 0B, fconst_0.
    EXPECT_EQ(editor.lengthLabel()->text(), "1, cuts into the instruction at 1");
    EXPECT_TRUE(editor.instructionLabel()->text().startsWith("fconst_0"));

    editor.edit()->selectAll();
    QTest::keyClicks(editor.edit(), "cb");
    EXPECT_EQ(editor.lengthLabel()->text(), "undefined opcode");

    // A tableswitch at offset 1 needs two padding bytes before its three values.
    editor.edit()->selectAll();
    // Fourteen bytes: the opcode, two of padding, four each for default and low, and only three of
    // the four bytes of high. The length of a tableswitch follows from low and high, so it cannot
    // be told yet.
    QTest::keyClicks(editor.edit(), "AA 00 00 00 00 00 14 00 00 00 00 00 00 00");
    EXPECT_EQ(editor.lengthLabel()->text(), "buffer to small");
    QTest::keyClicks(editor.edit(), " 00");
    // The fifteenth byte completes high. With low 0 and high 0 there is one jump offset, which
    // makes 1 + 2 + 12 + 4 = 19, the length of the whole instruction and not of the bytes typed so
    // far.
    EXPECT_EQ(editor.lengthLabel()->text(), "19");

    editor.edit()->selectAll();
    // The 0x prefixes have to go as a unit. Dropping only the x would keep the 0, which is a hex
    // digit itself, and shift all the bytes.
    QGuiApplication::clipboard()->setText("0xB6 0x00 0x05");
    QTest::keyClick(editor.edit(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(editor.edit()->toPlainText(), "B6 00 05");
    EXPECT_EQ(editor.lengthLabel()->text(), "3");
}

TEST_F(CodeDialogTest, PatchEditorShowsWholeLinesAndElidesALongInstruction) {
    CAttrCode& code = CodeOf(u"value");
    // tableswitch at 0: three padding bytes, default, low 0, high 39 and forty jump offsets.
    code.Code() = {0xAA, 0, 0, 0, 0, 0, 0, 0xB0, 0, 0, 0, 0, 0, 0, 0, 39};
    for (int jump = 0; jump < 40; ++jump) code.Code().insert(code.Code().end(), {0, 0, 0, 0xB0});
    code.Code().push_back(0xB1);
    CDlgMiniHexEdit editor(context_, code, 0, QPoint(10, 10), nullptr);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    // Sixteen bytes a line, none of them wrapped or scrolled out of sight.
    const QStringList lines = editor.edit()->toPlainText().split('\n');
    // 176 bytes at sixteen a line fill exactly eleven lines.
    ASSERT_EQ(lines.size(), 11);
    // Two digits for each byte and a blank between them, with none at the end of the line: 47
    // characters.
    EXPECT_EQ(lines[0].size(), 16 * 3 - 1);
    // The document counts lines as laid out, so a wrapped line would make this larger than the
    // number of lines in the text.
    EXPECT_EQ(editor.edit()->document()->lineCount(), 11);
    EXPECT_EQ(editor.edit()->horizontalScrollBar()->maximum(), 0);
    // The label shows the start of the text and says that more follows, within its own width.
    const QString shown = editor.instructionLabel()->text();
    EXPECT_TRUE(shown.startsWith("tableswitch")) << shown.toStdString();
    // U+2026 is the ellipsis character.
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    // Measured with the label's own font, because the width that fits depends on it.
    EXPECT_LE(editor.instructionLabel()->fontMetrics().horizontalAdvance(shown),
              editor.instructionLabel()->contentsRect().width());
    EXPECT_EQ(editor.lengthLabel()->text(), "176");
}

// The editor is opened by keys and double clicks in the listing, so a key release can reach it
// that belongs to an earlier press. Acting on it would close the editor before anything was typed.
TEST_F(CodeDialogTest, PatchEditorTakesOnlyAnEnterPressedInItsEdit) {
    CAttrCode& code = CodeOf(u"value");
    CDlgMiniHexEdit editor(context_, code, 0, QPoint(10, 10), nullptr);
    editor.show();
    // A release whose press went elsewhere (the listing's double click, Enter held over it).
    QTest::keyRelease(editor.edit(), Qt::Key_Return);
    EXPECT_EQ(editor.result(), 0);
    // There are no bytes to take until the editor has been accepted.
    EXPECT_FALSE(editor.Bytes());
    QTest::keyClick(editor.edit(), Qt::Key_Return);
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    // Accepted without typing, the editor hands back the bytes it opened with: 04, the iconst_1 of
    // value().
    EXPECT_EQ(editor.Bytes(), Bytes{0x04});
}

// Every copy asks for the columns first, so a driver for the chooser is queued before each
// command.
TEST_F(CodeDialogTest, CopyTakesTheChosenColumns) {
    CAttrCode& code = CodeOf(u"pick");
    auto dialog = Open(code);
    CDlgCodeEditor& listing = *dialog->listing();
    const auto& rows = listing.model()->Rows();
    SelectRows(*listing.table(), {1, 2});

    ScriptColumns(false, true, false);
    QTest::keyClick(listing.table(), Qt::Key_C, Qt::ControlModifier);  // Ctrl+C is the listing's copy
    // The address and hex columns are each followed by a tab, the instruction text by none. That
    // is why a copy of the hex column alone still has a tab before the line end.
    EXPECT_EQ(ToU16(QGuiApplication::clipboard()->text()), rows[1].hex + u"\t\r\n" + rows[2].hex + u"\t\r\n");
    // The choice of columns is kept in the settings.
    EXPECT_FALSE(context_.settings.flags.copy_address);

    ScriptColumns(true, false, true);
    listing.RunCommand(command::kCodeCopyAll);
    std::u16string all;
    for (const auto& row : rows) all += row.address + u"\t" + row.text + u"\r\n";
    EXPECT_EQ(ToU16(QGuiApplication::clipboard()->text()), all);

    // A known text makes it visible that neither a cancelled chooser nor one with no column ticked
    // touches the clipboard.
    QGuiApplication::clipboard()->setText("unchanged");
    ScriptColumns(true, true, true, false);
    listing.RunCommand(command::kCodeCopySelection);
    ScriptColumns(false, false, false);
    listing.RunCommand(command::kCodeCopySelection);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "unchanged");
}

// A context menu acts on the selection. With several rows selected a right press must keep them,
// even when it lands on another row; with a single row selected it moves the selection to the row
// pressed.
TEST_F(CodeDialogTest, RightPressKeepsSeveralSelectedRows) {
    CAttrCode& code = CodeOf(u"pick");
    auto dialog = Open(code);
    CodeTableView& table = *dialog->listing()->table();
    SelectRows(table, {0, 1, 2});
    // visualRect is in viewport coordinates, so the press has to be sent to the viewport and not
    // to the table.
    const QPoint row4 = table.visualRect(table.model()->index(4, 2)).center();
    QTest::mousePress(table.viewport(), Qt::RightButton, {}, row4);
    EXPECT_EQ(table.SelectedRows(), (std::vector<std::size_t>{0, 1, 2}));
    SelectRows(table, {1});
    QTest::mousePress(table.viewport(), Qt::RightButton, {}, row4);
    EXPECT_EQ(table.SelectedRows(), (std::vector<std::size_t>{4}));
    EXPECT_EQ(dialog->listing()->CurrentRow(), 4u);
}

TEST_F(CodeDialogTest, FindHitWrapAndNoHit) {
    CAttrCode& code = CodeOf(u"pick");
    auto dialog = Open(code);
    CDlgCodeEditor& listing = *dialog->listing();
    // Find is reached through the listing's own shortcut, and findDialog() gives the window that
    // opened.
    QTest::keyClick(listing.table(), Qt::Key_F, Qt::ControlModifier);
    FindDialog* find = listing.findDialog();
    ASSERT_NE(find, nullptr);
    const auto& rows = listing.model()->Rows();
    // pick() is static, so x is local 0 and r is local 1, and each assignment to r compiles to an
    // istore_1. That gives the search several hits in known rows.
    std::vector<std::size_t> returns;  // the rows of istore_1
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].text.starts_with(u"istore_1")) returns.push_back(i);
    }
    ASSERT_GE(returns.size(), 2u);

    // Upper case on purpose: the listing has the mnemonic in lower case, so the hits below need a
    // search that ignores case.
    find->textEdit()->setText("ISTORE_1");
    QTest::mouseClick(find->findNextButton(), Qt::LeftButton);
    // With no current row the search starts at the top; after that it goes on from the row of the
    // last hit.
    EXPECT_EQ(listing.CurrentRow(), returns[0]);
    QTest::mouseClick(find->findNextButton(), Qt::LeftButton);
    EXPECT_EQ(listing.CurrentRow(), returns[1]);
    SelectRows(*listing.table(), {static_cast<int>(returns.back())});
    QTest::mouseClick(find->findNextButton(), Qt::LeftButton);
    EXPECT_EQ(listing.CurrentRow(), returns[0]) << "wraps to the top";
    find->upButton()->setChecked(true);
    QTest::mouseClick(find->findNextButton(), Qt::LeftButton);
    // The current row is the first hit, so a backward search has nothing above it and goes on from
    // the end.
    EXPECT_EQ(listing.CurrentRow(), returns.back()) << "backward wraps to the bottom";

    // With the case respected, "ISTORE_1" is nowhere in the listing. A search without a hit clears
    // the selection, so that the previous row is not taken for a result.
    find->matchCaseBox()->setChecked(true);
    QTest::mouseClick(find->findNextButton(), Qt::LeftButton);
    EXPECT_TRUE(listing.table()->SelectedRows().empty());

    find->textEdit()->setText("00000000");  // the address column
    QTest::mouseClick(find->findNextButton(), Qt::LeftButton);
    // The search reads the address column as well, and works with no current row left by the miss
    // before it.
    EXPECT_EQ(listing.CurrentRow(), 0u);

    listing.RunCommand(command::kCodeFind);
    EXPECT_EQ(listing.findDialog(), find) << "one find window";
    find->close();
    QTest::qWait(0);
    // The closed window is deleted through a deferred delete, which is not delivered by itself
    // here, so it is sent explicitly before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(listing.findDialog(), nullptr);
}

// Fills the exception entry editor's texts and presses OK (or Cancel).
void ScriptException(test::ScriptedInteraction& ui, QString start, QString end, QString handler, int catch_row,
                     bool ok = true, QString* opened_start = nullptr, QString* opened_end = nullptr) {
    // A null text leaves a field as the editor filled it, while an empty text would be entered as
    // such; a catch_row of -1 leaves the type alone. The texts are captured by value because the
    // driver runs later, and the two pointers have to stay valid until it does.
    ui.dialog_drivers.push_back([=](ModalDialog handle) {
        auto& editor = Shown<CDlgEditException>(handle);
        if (opened_start) *opened_start = editor.startPcEdit()->text();
        if (opened_end) *opened_end = editor.endPcEdit()->text();
        if (!start.isNull()) editor.startPcEdit()->setText(start);
        if (!end.isNull()) editor.endPcEdit()->setText(end);
        if (!handler.isNull()) editor.handlerPcEdit()->setText(handler);
        if (catch_row >= 0) editor.catchTypeList()->setCurrentIndex(catch_row);
        QTest::keyClick(&editor, ok ? Qt::Key_Return : Qt::Key_Escape);
        return editor.result();
    });
}

TEST_F(CodeDialogTest, ExceptionTableEditsSetTheModifiedFlag) {
    CAttrCode& code = CodeOf(u"pick");
    auto dialog = Open(code);
    // The test keeps this reference across all the edits below, so they have to change the table
    // in place and not replace it.
    auto& table = code.Exceptions();
    ASSERT_EQ(table.size(), 2u);
    // The two catch types differ, so they serve to identify the entries after a move or a delete.
    const std::uint16_t arithmetic = table[0]->CatchType(), runtime = table[1]->CatchType();
    // A table of four titled columns, one row per entry.
    TextTableView& list = *dialog->exceptionList();
    ASSERT_EQ(list.model()->columnCount(), 4);
    QStringList titles;
    for (int column = 0; column < 4; ++column) titles << list.model()->headerData(column, Qt::Horizontal).toString();
    EXPECT_EQ(titles, QStringList({"Start", "End", "Handler", "Type"}));
    ASSERT_EQ(list.model()->rowCount(), 2);
    EXPECT_EQ(dialog->exceptionRows().size(), 2u);
    // Offsets are shown as four upper-case hex digits, padded with zeros and without a 0x.
    EXPECT_EQ(list.model()->index(0, 0).data().toString(), QString("%1").arg(table[0]->StartPc(), 4, 16, QChar('0')).toUpper());
    EXPECT_EQ(list.model()->index(0, 3).data().toString(), "CONSTANT_Class : java/lang/ArithmeticException");
    EXPECT_EQ(list.model()->index(1, 3).data().toString(), "CONSTANT_Class : java/lang/RuntimeException");
    EXPECT_EQ(list.font().family(), FontFromSpec(context_.settings.font()).family());
    // The narrow columns fit their texts; the type takes the rest.
    EXPECT_GE(list.columnWidth(0), list.fontMetrics().horizontalAdvance("Start"));
    EXPECT_TRUE(list.horizontalHeader()->stretchLastSection());

    // The steps build on one another, each starting from the order the previous one left. "move
    // down" swaps the two entries, "move up" swaps them back and "delete" then removes the first.
    // A row of -1 selects nothing, and after a move the selection follows the entry.
    struct Step {
        const char* name;
        int row;
        int command;
        std::vector<std::uint16_t> catch_types;
        int selected_after;
        bool modified;
    } steps[] = {
        {"no selection does nothing", -1, command::kExceptionDelete, {arithmetic, runtime}, -1, false},
        {"move up on the first does nothing", 0, command::kExceptionMoveUp, {arithmetic, runtime}, 0, false},
        {"move down on the last does nothing", 1, command::kExceptionMoveDown, {arithmetic, runtime}, 1, false},
        {"move down", 0, command::kExceptionMoveDown, {runtime, arithmetic}, 1, true},
        {"move up", 1, command::kExceptionMoveUp, {arithmetic, runtime}, 0, true},
        {"delete", 0, command::kExceptionDelete, {runtime}, -1, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Clears the modified flag, so that what is checked below belongs to this step alone.
        context_.document.MarkSaved();
        dialog->exceptionList()->SelectRow(step.row);
        dialog->RunCommand(step.command);
        std::vector<std::uint16_t> types;
        for (const auto& entry : table) types.push_back(entry->CatchType());
        EXPECT_EQ(types, step.catch_types);
        EXPECT_EQ(dialog->exceptionList()->SelectedRow(), step.selected_after);
        EXPECT_EQ(context_.document.Class()->Modified(), step.modified);
        EXPECT_EQ(dialog->exceptionsCountEdit()->text(), QString::number(table.size()));
        EXPECT_EQ(dialog->exceptionRows().size(), table.size());
    }

    // Add: Cancel adds nothing; OK appends the entry and selects it.
    context_.document.MarkSaved();
    // Valid values and Escape: it is the cancel and not a rejected number that keeps the entry
    // out.
    ScriptException(ui_, "0x1", "0x2", "0x3", 0, false);
    dialog->RunCommand(command::kExceptionAdd);
    EXPECT_EQ(table.size(), 1u);
    EXPECT_FALSE(context_.document.Class()->Modified());
    ScriptException(ui_, "0x0000", "0x0010", "0x0013", 0);
    dialog->RunCommand(command::kExceptionAdd);
    ASSERT_EQ(table.size(), 2u);
    EXPECT_TRUE(context_.document.Class()->Modified());
    // Row 0 of the type list is the one for any exception, which is how javac writes a finally
    // block.
    EXPECT_EQ(dialog->exceptionRows()[1], (ExceptionTableRow{u"0000", u"0010", u"0013", u"any (finally statement)"}));
    EXPECT_EQ(dialog->exceptionList()->SelectedRow(), 1);
    EXPECT_EQ(dialog->exceptionsCountEdit()->text(), "2");

    // Edit by double click; OK without a change leaves the class unmodified and the history as it
    // was.
    context_.document.MarkSaved();
    // An OK that changes nothing must not add a step to the undo history, since undoing it would
    // appear to do nothing.
    const std::size_t commands = context_.document.CommandNames().size();
    ScriptException(ui_, QString(), QString(), QString(), -1);
    // Taken in the wide type column, so the double click must work anywhere on the row and not
    // just in its first column.
    const QPoint row1 = dialog->exceptionList()->visualRect(dialog->exceptionList()->model()->index(1, 3)).center();
    QTest::mouseDClick(dialog->exceptionList()->viewport(), Qt::LeftButton, {}, row1);
    EXPECT_FALSE(context_.document.Class()->Modified());
    EXPECT_EQ(context_.document.CommandNames().size(), commands);
    EXPECT_EQ(table[1]->EndPc(), 0x10);
    EXPECT_EQ(dialog->exceptionList()->SelectedRow(), 1);

    // A right-click opens the menu on the selected entry and does not select the row under it.
    const QPoint row0 = dialog->exceptionList()->visualRect(dialog->exceptionList()->model()->index(0, 0)).center();
    // Both press and release are sent, since platforms differ in which of them opens a context
    // menu.
    QTest::mousePress(dialog->exceptionList()->viewport(), Qt::RightButton, {}, row0);
    QTest::mouseRelease(dialog->exceptionList()->viewport(), Qt::RightButton, {}, row0);
    EXPECT_TRUE(dialog->exceptionMenu()->isVisible());
    EXPECT_EQ(dialog->exceptionList()->SelectedRow(), 1);
    dialog->exceptionMenu()->hide();
}

// Rows 2, 3 and 7 have a gap. The range offered covers only the first unbroken run, rows 2 and 3.
TEST_F(CodeDialogTest, ExceptionHandlerForTheSelectedRows) {
    CAttrCode& code = CodeOf(u"pick");
    auto dialog = Open(code);
    CDlgCodeEditor& listing = *dialog->listing();
    const auto& rows = listing.model()->Rows();
    ASSERT_GE(rows.size(), 8u);
    SelectRows(*listing.table(), {2, 3, 7});
    QString start, end;
    ScriptException(ui_, QString(), QString(), "0x0001", 0, true, &start, &end);
    listing.RunCommand(command::kCodeAddExceptionHandler);
    char text[16];
    // The offsets depend on the instructions compiled, so the expected texts are built from the
    // rows. The z length modifier matches the size_t offset.
    std::snprintf(text, sizeof text, "0x%04zX", rows[2].offset);
    EXPECT_EQ(start, text);
    // The end of a protected range is exclusive, so it is the offset of row 4, the first
    // instruction after the run.
    std::snprintf(text, sizeof text, "0x%04zX", rows[4].offset);
    EXPECT_EQ(end, text);
    ASSERT_EQ(code.Exceptions().size(), 3u);
    EXPECT_EQ(code.Exceptions().back()->StartPc(), rows[2].offset);
    EXPECT_EQ(code.Exceptions().back()->EndPc(), rows[4].offset);

    listing.table()->clearSelection();
    listing.RunCommand(command::kCodeAddExceptionHandler);  // nothing selected: no editor
    EXPECT_EQ(code.Exceptions().size(), 3u);
}

TEST_F(CodeDialogTest, MaxValuesAtAndPastTheBounds) {
    CAttrCode& code = CodeOf(u"pick");
    auto dialog = Open(code);
    struct Case {
        bool stack;
        // A refused value leaves the editor open for the next one. {"70000", "65536", "", "12"}
        // means three refusals, each with its own message, and then 12 is stored. A null string
        // stands for leaving by Escape.
        std::vector<QString> typed;  // each refused but the last, which is saved (or cancelled when null)
        std::optional<std::uint16_t> stored;
    } cases[] = {
        {true, {"65535"}, 65535},
        {false, {"0"}, 0},
        {true, {"70000", "65536", "", "12"}, 12},
        {false, {"99999999999999999999", QString()}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.front().toStdString());
        context_.document.MarkSaved();
        ui_.prompts.clear();
        const std::uint16_t before = c.stack ? code.MaxStack() : code.MaxLocals();
        // One answer for each refusal, prepared in advance, because the message boxes come up
        // while the driver below is still typing.
        ui_.message_answers.assign(c.typed.size() - 1, MessageAnswer::kOk);  // each refusal
        ui_.dialog_drivers.push_back([&c](ModalDialog handle) {
            auto& editor = Shown<CDlgSimpleEditDec>(handle);
            for (const QString& text : c.typed) {
                if (text.isNull()) {
                    QTest::keyClick(&editor, Qt::Key_Escape);
                    break;
                }
                editor.valueEdit()->setText(text);
                // Enter on a refused value returns here with the editor still open, so the loop
                // can try the next text.
                QTest::keyClick(editor.valueEdit(), Qt::Key_Return);
            }
            return editor.result();
        });
        // The click returns only when the editor has closed, so the driver may refer to the loop's
        // case.
        QTest::mouseClick(c.stack ? dialog->maxStackButton() : dialog->maxLocalsButton(), Qt::LeftButton);
        const std::uint16_t after = c.stack ? code.MaxStack() : code.MaxLocals();
        // Without a stored value the old one has to be back, so the expectation falls back to
        // `before`.
        EXPECT_EQ(after, c.stored.value_or(before));
        EXPECT_EQ(context_.document.Class()->Modified(), c.stored.has_value());
        EXPECT_EQ((c.stack ? dialog->maxStackEdit() : dialog->maxLocalsEdit())->text(), QString::number(after));
        const std::size_t refused = c.typed.size() - 1;
        EXPECT_EQ(ui_.MessageTexts().size(), refused);
        for (const auto& message : ui_.MessageTexts()) EXPECT_EQ(message, u"Enter a whole number from 0 to 65535.");
    }
}

// The listing does not own the help window and looks it up through the context each time. The test
// takes it through being absent, hidden, shown, closed and deleted, and the listing has to cope
// with each state.
TEST_F(CodeDialogTest, HelpWindowFollowsTheListingThroughAGuardedPointer) {
    CAttrCode& code = CodeOf(u"value");  // iconst_1, ireturn
    auto dialog = Open(code);
    CDlgCodeEditor& listing = *dialog->listing();
    EXPECT_TRUE(OpcodeHelpWindowOf(context_).isNull());
    listing.RunCommand(command::kCodeOpcodeDescription);  // no help window: nothing happens

    // Created without a parent, so nothing else deletes it and the test does so itself further
    // down.
    auto* help = new CDlgOpcodesHelp(context_);
    EXPECT_EQ(help->parent(), nullptr);
    // The window makes itself known to the context when it is constructed.
    EXPECT_EQ(OpcodeHelpWindowOf(context_), help);
    SelectRows(*listing.table(), {1});
    EXPECT_FALSE(help->isVisible()) << "a hidden help window follows without showing";
    EXPECT_EQ(help->nameEdit()->text(), "ireturn");
    // Ctrl+H shows the window that already exists and does not create one.
    QTest::keyClick(listing.table(), Qt::Key_H, Qt::ControlModifier);
    EXPECT_TRUE(help->isVisible());
    EXPECT_FALSE(help->fullDescriptionEdit()->toPlainText().isEmpty());
    const int records = help->list()->model()->rowCount();
    EXPECT_EQ(records, static_cast<int>(context_.opcodeReference.Records().size()));

    help->ShowOpcode(0xCB, true);  // no record: nothing changes
    EXPECT_EQ(help->nameEdit()->text(), "ireturn");

    help->close();
    EXPECT_FALSE(help->isVisible()) << "closing only hides";
    EXPECT_EQ(OpcodeHelpWindowOf(context_), help);

    // A QPointer becomes null when its object is deleted, which a plain pointer would not show.
    QPointer<CDlgOpcodesHelp> guarded = OpcodeHelpWindowOf(context_);
    delete help;
    EXPECT_TRUE(guarded.isNull());
    EXPECT_TRUE(OpcodeHelpWindowOf(context_).isNull());
    // Both the change of row and the command look for the help window again, which is now gone.
    SelectRows(*listing.table(), {0});
    listing.RunCommand(command::kCodeOpcodeDescription);
}

// Ctrl+H opens the help window wholly on the screen, centred over the window it was asked from as
// far as the screen allows, wherever that window is; Escape closes (hides) it, from any of its
// controls. Opened again it stays where it was left, unless that was partly off the screen.
TEST_F(CodeDialogTest, OpcodesHelpOpensOnTheScreenAndEscapeClosesIt) {
    CAttrCode& code = CodeOf(u"value");  // iconst_1, ireturn
    auto dialog = Open(code);
    CDlgCodeEditor& listing = *dialog->listing();
    // The available geometry leaves out the space taken by task bars and docks.
    const QRect screen = dialog->screen()->availableGeometry();
    // The key goes to the listing of an active window, as when a person presses it. A row is
    // selected first so that there is an instruction to describe.
    auto open_help = [&] {
        dialog->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        SelectRows(*listing.table(), {1});
        QTest::keyClick(listing.table(), Qt::Key_H, Qt::ControlModifier);
    };
    const struct {
        const char* name;
        QPoint at;
    } places[] = {
        {"middle", screen.center() - QPoint(300, 150)},
        {"past the bottom right corner", screen.bottomRight() - QPoint(100, 80)},
        {"past the top left corner", screen.topLeft() - QPoint(400, 300)},
    };
    for (const auto& place : places) {
        SCOPED_TRACE(place.name);
        // A new window each time, because one that has been shown before stays where it was left
        // and would not be centred again.
        auto help = std::make_unique<CDlgOpcodesHelp>(context_);
        dialog->move(place.at);
        open_help();
        ASSERT_TRUE(help->isVisible());
        const QRect frame = help->frameGeometry();
        EXPECT_TRUE(screen.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                            << frame.height();
        // Half the window's size is taken from the centre of the editor's frame, which gives the
        // top left corner before the screen limits it.
        const QPoint centred = dialog->frameGeometry().center() - QPoint(help->width() / 2, help->height() / 2);
        // QRect::right() is the last pixel inside, one less than left plus width, hence the + 1.
        // On a screen from 0 to 799 a frame 300 wide may start at 500 at most.
        const QPoint expected(std::clamp(centred.x(), screen.left(), screen.right() + 1 - frame.width()),
                              std::clamp(centred.y(), screen.top(), screen.bottom() + 1 - frame.height()));
        EXPECT_EQ(frame.topLeft(), expected);
        // Escape from the window and from its description box.
        QTest::keyClick(place.name[0] == 'm' ? static_cast<QWidget*>(help.get()) : help->fullDescriptionEdit(),
                        Qt::Key_Escape);
        EXPECT_FALSE(help->isVisible());
    }

    // Moved by the user: it opens there again; left half off the screen: back on it.
    auto help = std::make_unique<CDlgOpcodesHelp>(context_);
    open_help();
    const QPoint moved = screen.topLeft() + QPoint(5, 5);
    help->move(moved);
    help->close();
    open_help();
    EXPECT_EQ(help->frameGeometry().topLeft(), moved);
    // Half the width past the right edge: such a place is not kept, and the window has to come
    // back fully onto the screen.
    help->move(screen.right() - help->width() / 2, screen.top());
    help->close();
    open_help();
    EXPECT_TRUE(screen.contains(help->frameGeometry()));
}

TEST_F(CodeDialogTest, CodeAttributesListViewAddAndDelete) {
    CAttrCode& code = CodeOf(u"value");
    ASSERT_EQ(code.Attributes().size(), 1u);  // javac's LineNumberTable
    auto dialog = Open(code);
    ListView& list = *dialog->attributeList();
    ASSERT_EQ(list.model()->rowCount(), 1);
    EXPECT_EQ(list.model()->index(0, 0).data().toString(), "LineNumberTable");
    for (QAction* action : dialog->attributeMenu()->actions()) {
        // Only the actions that stand for a command carry data; separators have none and are
        // passed over.
        if (action->data().isValid()) {
            EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
        }
    }

    // A LineNumberTable has no editor: a double click views it.
    QString viewed;
    // The driver notes the title and closes the viewer by reject, which keeps the double click
    // from blocking the test.
    ui_.dialog_drivers.push_back([&viewed](ModalDialog handle) {
        auto& window = Shown<ListWindow>(handle);
        viewed = window.windowTitle();
        window.reject();
        return window.result();
    });
    list.SelectRow(0);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(list.model()->index(0, 0)).center());
    EXPECT_EQ(viewed, "LineNumberTable");
    EXPECT_FALSE(context_.document.Class()->Modified());

    ui_.dialog_drivers.push_back([](ModalDialog handle) {
        auto& add = Shown<CDlgAddAttribute>(handle);
        add.list()->setCurrentIndex(add.list()->findText("Synthetic"));
        add.addButton()->click();
        return add.result();
    });
    dialog->RunCommand(command::kAttributeAdd);
    ASSERT_EQ(code.Attributes().size(), 2u);
    EXPECT_EQ(list.model()->index(1, 0).data().toString(), "Synthetic");
    EXPECT_EQ(dialog->attributesCountEdit()->text(), "2");
    EXPECT_TRUE(context_.document.Class()->Modified());

    context_.document.MarkSaved();
    // Row 0 is the LineNumberTable, so what remains must be the Synthetic just added, now moved up
    // to the first row.
    list.SelectRow(0);
    dialog->RunCommand(command::kAttributeDelete);
    ASSERT_EQ(code.Attributes().size(), 1u);
    EXPECT_EQ(list.model()->index(0, 0).data().toString(), "Synthetic");
    EXPECT_EQ(dialog->attributesCountEdit()->text(), "1");
    EXPECT_TRUE(context_.document.Class()->Modified());
}

// Every edit of the Code editor, made through its widgets, is one command named after what it did
// to whose code: undo gives the class's bytes from before it, redo those after it. An editor that is
// cancelled leaves no command.
TEST_F(CodeDialogTest, EveryEditIsOneCommandThatUndoAndRedoTakeBackByteForByte) {
    // A null `typed` leaves the editor by Escape. The driver is queued before the click, which
    // opens the dialog.
    const auto max_value = [this](CDlgCode& dialog, bool stack, QString typed) {
        ui_.dialog_drivers.push_back([typed](ModalDialog handle) {
            auto& editor = Shown<CDlgSimpleEditDec>(handle);
            if (typed.isNull()) {
                QTest::keyClick(&editor, Qt::Key_Escape);
            } else {
                editor.valueEdit()->setText(typed);
                QTest::keyClick(editor.valueEdit(), Qt::Key_Return);
            }
            return editor.result();
        });
        QTest::mouseClick(stack ? dialog.maxStackButton() : dialog.maxLocalsButton(), Qt::LeftButton);
    };
    // Selects the entry first, as the exception commands act on the selected row.
    const auto on_row = [](CDlgCode& dialog, int row, int command) {
        dialog.exceptionList()->SelectRow(row);
        dialog.RunCommand(command);
    };
    // Goes through the listing's own command, as its menu would.
    const auto patch = [this](CDlgCode& dialog, int row, std::string typed, Qt::Key key) {
        SelectRows(*dialog.listing()->table(), {row});
        ScriptPatch(std::move(typed), key);
        dialog.listing()->RunCommand(command::kCodeEditOpcode);
    };
    // The expected names count exception handlers from 1 while rows count from 0, so row 1 is
    // "exception handler 2". An edit that is cancelled has an empty name and must leave both the
    // history and the bytes alone.
    const struct {
        const char* name;
        std::function<void(CDlgCode&)> edit;
        std::u16string undo_name;  // empty: no command
    } cases[] = {
        {"max stack", [&](CDlgCode& d) { max_value(d, true, "9"); }, u"Change max stack of method pick(int)"},
        {"max locals", [&](CDlgCode& d) { max_value(d, false, "7"); }, u"Change max locals of method pick(int)"},
        {"max stack cancelled", [&](CDlgCode& d) { max_value(d, true, QString()); }, u""},
        {"edit exception",
         [&](CDlgCode& d) {
             ScriptException(ui_, QString(), QString(), "0x0001", -1);
             on_row(d, 1, command::kExceptionEdit);
         },
         u"Edit exception handler 2 of method pick(int)"},
        {"edit exception cancelled",
         [&](CDlgCode& d) {
             ScriptException(ui_, QString(), QString(), "0x0001", -1, false);
             on_row(d, 1, command::kExceptionEdit);
         },
         u""},
        {"add exception",
         [&](CDlgCode& d) {
             ScriptException(ui_, "0x0000", "0x0002", "0x0003", 0);
             d.RunCommand(command::kExceptionAdd);
         },
         u"Add exception handler to method pick(int)"},
        {"add handler for the selected code",
         [&](CDlgCode& d) {
             SelectRows(*d.listing()->table(), {1, 2});
             ScriptException(ui_, QString(), QString(), "0x0001", 0);
             d.listing()->RunCommand(command::kCodeAddExceptionHandler);
         },
         u"Add exception handler to method pick(int)"},
        {"delete exception", [&](CDlgCode& d) { on_row(d, 0, command::kExceptionDelete); },
         u"Delete exception handler 1 of method pick(int)"},
        {"move exception down", [&](CDlgCode& d) { on_row(d, 0, command::kExceptionMoveDown); },
         u"Move exception handler 1 of method pick(int) down"},
        {"move exception up", [&](CDlgCode& d) { on_row(d, 1, command::kExceptionMoveUp); },
         u"Move exception handler 2 of method pick(int) up"},
        {"patch", [&](CDlgCode& d) { patch(d, 0, "1B", Qt::Key_Return); }, u"Patch code of method pick(int) at 0x0000"},
        {"patch cancelled", [&](CDlgCode& d) { patch(d, 0, "1B", Qt::Key_Escape); }, u""},
        {"delete attribute",
         [&](CDlgCode& d) {
             d.attributeList()->SelectRow(0);
             d.RunCommand(command::kAttributeDelete);
         },
         u"Delete LineNumberTable from the code of method pick(int)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh document for each case, so that the history holds nothing but the command of
        // this case and no edit builds on an earlier one.
        context_.document.Reset(std::make_unique<CClassFile>(context_.logger.get()));
        ASSERT_TRUE(context_.document.Class()->Load(U16(class_path_)));
        // Whole serialized classes are compared, so a change left behind anywhere, even in the
        // constant pool, would show.
        const auto before = context_.document.Class()->Serialize();
        auto dialog = Open(CodeOf(u"pick"));
        c.edit(*dialog);
        EXPECT_TRUE(ui_.dialog_drivers.empty());
        const auto after = context_.document.Class()->Serialize();
        if (c.undo_name.empty()) {
            EXPECT_TRUE(context_.document.CommandNames().empty());
            EXPECT_EQ(after, before);
            continue;
        }
        EXPECT_EQ(context_.document.CommandNames(), std::vector<std::u16string>{c.undo_name});
        // Makes sure the edit changed something; otherwise undo and redo would compare equal
        // without having done anything.
        EXPECT_NE(after, before);
        dialog.reset();  // the main window undoes once the editor is closed
        ASSERT_TRUE(context_.document.Undo());
        EXPECT_EQ(context_.document.Class()->Serialize(), before);
        ASSERT_TRUE(context_.document.Redo());
        EXPECT_EQ(context_.document.Class()->Serialize(), after);
    }
}

// A command that fails reloads the class, and every object of it, from its bytes: the open editor
// finds its code again and goes on editing the class as it is, showing what it holds.
TEST_F(CodeDialogTest, AfterAFailedCommandReloadedTheClassTheEditorEditsTheReloadedCode) {
    auto dialog = Open(CodeOf(u"pick"));
    const std::uint64_t revision = context_.document.Revision();
    EXPECT_EQ(context_.document.Apply(u"Fails", [](CClassFile& klass) {
                  // Changes the class and then reports failure, so there is a half-made change
                  // that the reload has to throw away.
                  klass.SetMajorVersion(static_cast<std::uint16_t>(klass.MajorVersion() + 1));
                  return false;
              }),
              EditResult::kFailed);
    ASSERT_NE(context_.document.Revision(), revision) << "the class was not reloaded";
    // Fetched after the reload, since references into the old class are no longer valid. The
    // dialog stays open throughout and has to reach this same code.
    CAttrCode& code = CodeOf(u"pick");

    ui_.dialog_drivers.push_back([](ModalDialog handle) {
        auto& editor = Shown<CDlgSimpleEditDec>(handle);
        editor.valueEdit()->setText("9");
        QTest::keyClick(editor.valueEdit(), Qt::Key_Return);
        return editor.result();
    });
    QTest::mouseClick(dialog->maxStackButton(), Qt::LeftButton);
    EXPECT_EQ(code.MaxStack(), 9);
    EXPECT_EQ(dialog->maxStackEdit()->text(), "9");
    dialog->exceptionList()->SelectRow(0);
    dialog->RunCommand(command::kExceptionDelete);
    EXPECT_EQ(code.Exceptions().size(), 1u);
    EXPECT_EQ(dialog->exceptionsCountEdit()->text(), "1");
    SelectRows(*dialog->listing()->table(), {0});
    ScriptPatch("1B");
    dialog->listing()->RunCommand(command::kCodeEditOpcode);
    EXPECT_EQ(code.Code().front(), 0x1B);
    // One command each for the max stack, the deleted handler and the patch. The failed one is not
    // in the history.
    EXPECT_EQ(context_.document.CommandNames().size(), 3u);
}

TEST_F(CodeDialogTest, PatchSaveReloadJavapAndRun) {
    CAttrCode& code = CodeOf(u"value");
    // The patch and the expected javap text below count on these two bytes: iconst_1 and ireturn.
    ASSERT_EQ(code.Code(), (Bytes{0x04, 0xAC}));
    auto dialog = Open(code);
    // bipush 7; ireturn: three bytes over two, so the code grows by one.
    SelectRows(*dialog->listing()->table(), {0});
    QString opened_with;
    ScriptPatch("10 07 AC", Qt::Key_Return, &opened_with);
    // Here the patch editor is opened by a double click on the row, not by the command.
    QTest::mouseDClick(dialog->listing()->table()->viewport(), Qt::LeftButton, {},
                       dialog->listing()->table()->visualRect(dialog->listing()->model()->index(0, 1)).center());
    EXPECT_EQ(opened_with, "04");
    EXPECT_EQ(dialog->codeLengthEdit()->text(), "3");
    dialog.reset();

    // Saved over the compiled file, so the java run below loads the patched class from the same
    // directory.
    ASSERT_TRUE(context_.document.Class()->Save(U16(class_path_)));
    // A separate object, so that a file that cannot be read back fails here and not in an external
    // tool.
    CClassFile reloaded(nullptr);
    ASSERT_TRUE(reloaded.Load(U16(class_path_)));
    test::CommandResult javap = test::RunCommand({*test::JdkTool("javap"), "-c", class_path_.string()});
    ASSERT_EQ(javap.exit_code, 0) << javap.output;
    // The offsets 0 and 2 show that javap also reads bipush 7 as two bytes with ireturn right
    // behind it.
    EXPECT_NE(javap.output.find("static int value();\n    Code:\n       0: bipush        7\n       2: ireturn"),
              std::string::npos)
        << javap.output;
    test::CommandResult run =
        test::RunCommand({*test::JdkTool("java"), "-cp", build_.classes_dir.string(), "Patch"});
    EXPECT_EQ(run.exit_code, 0) << run.output;
    // main() prints value(), which returned 1 before the patch.
    EXPECT_EQ(run.output, "7\n");
}

// The listing's menu offers the instruction commands beside the patch editor.
TEST_F(CodeDialogTest, ListingMenuOffersTheInstructionCommands) {
    auto dialog = Open(CodeOf(u"pick"));
    QStringList texts;
    for (QAction* action : dialog->listing()->contextMenu()->actions()) texts << action->text();
    // The part after the tab is the shortcut that Qt shows at the right of the menu entry, and it
    // belongs to the text compared.
    for (const char* text : {"&Edit opcode\tCtrl+E", "Insert instruction &before...\tIns", "Insert instruction af&ter...\tShift+Ins",
                             "&Replace instruction...\tCtrl+R", "&Delete instruction\tDel"}) {
        EXPECT_TRUE(texts.contains(QString::fromUtf8(text))) << text << "\n" << texts.join(u'|').toStdString();
    }
}

// Scripts the instruction dialog: types `typed` over its text, keeps what its status and OK said
// and leaves by OK (`ok`) or by Escape.
struct InstructionDialogSeen {
    QString title;
    QString opened_with;
    QString status;
    bool ok_enabled = false;
};

void ScriptInstructions(test::ScriptedInteraction& ui, QString typed, bool ok, InstructionDialogSeen* seen = nullptr) {
    // `seen` is filled in when the dialog opens, so its target must still exist then; null means
    // nobody looks.
    ui.dialog_drivers.push_back([typed, ok, seen](ModalDialog handle) {
        auto& dialog = Shown<CDlgInstructions>(handle);
        if (seen) {
            seen->title = dialog.windowTitle();
            seen->opened_with = dialog.edit()->toPlainText();
        }
        dialog.edit()->selectAll();
        QTest::keyClick(dialog.edit(), Qt::Key_Delete);
        // One line after another, Enter between them, as typed.
        const QStringList lines = typed.split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // Enter starts a new line in this edit and does not close the dialog. It is sent as a
            // key of its own, between the lines.
            if (i > 0) QTest::keyClick(dialog.edit(), Qt::Key_Return);
            QTest::keyClicks(dialog.edit(), lines[i]);
        }
        QPushButton* ok_button = dialog.buttons()->button(QDialogButtonBox::Ok);
        // Read before the dialog is left, while the status still describes the typed text.
        if (seen) {
            seen->status = dialog.statusLabel()->text();
            seen->ok_enabled = ok_button->isEnabled();
        }
        if (ok) QTest::mouseClick(ok_button, Qt::LeftButton);
        else QTest::keyClick(dialog.edit(), Qt::Key_Escape);
        return dialog.result();
    });
}

// Each instruction command through the listing's keys: one command of the class with its name,
// undone and redone byte for byte; the dialog shows what the text comes to while it is typed.
TEST_F(CodeDialogTest, InstructionCommandsAreOneCommandEach) {
    // `status` is the tally the dialog gives for the typed text. For ldc "typed" and nop it is 2 +
    // 1 = 3 bytes, and the string needs two new constants, a Utf8 entry and the String entry that
    // refers to it.
    const struct {
        const char* name;
        int row;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString typed;  // null: no dialog
        QString title;
        QString status;
        std::u16string undo_name;
        std::u16string row_text;  // the listing's text of the new instruction; empty: the one after `row` moved up
    } cases[] = {
        {"insert before", 1, Qt::Key_Insert, Qt::NoModifier, "nop", "Insert instruction before", "1 instruction, 1 byte",
         u"Insert instruction in method pick(int) at 0x0001", u"nop"},
        {"insert after", 0, Qt::Key_Insert, Qt::ShiftModifier, "ldc \"typed\"\nnop", "Insert instruction after",
         "2 instructions, 3 bytes, 2 new constants", u"Insert instruction in method pick(int) at 0x0000",
         u"ldc                 \"typed\""},
        {"replace", 0, Qt::Key_R, Qt::ControlModifier, "sipush 1000", "Replace instruction", "1 instruction, 3 bytes",
         u"Replace instruction of method pick(int) at 0x0000", u"sipush              1000"},
        {"delete", 0, Qt::Key_Delete, Qt::NoModifier, QString(), QString(), QString(),
         u"Delete instruction of method pick(int) at 0x0000", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        context_.document.Reset(std::make_unique<CClassFile>(context_.logger.get()));
        ASSERT_TRUE(context_.document.Class()->Load(U16(class_path_)));
        const auto before = context_.document.Class()->Serialize();
        auto dialog = Open(CodeOf(u"pick"));
        // Both texts are read before the edit. The first is what the replace dialog should open
        // with, the second what should move up after a delete.
        const QString replaced_text = dialog->listing()->model()->index(c.row, 2).data().toString();
        const QString next_text = dialog->listing()->model()->index(c.row + 1, 2).data().toString();
        InstructionDialogSeen seen;
        // Deleting asks nothing, so no driver is queued; one left over would fail the check for an
        // empty queue.
        if (!c.typed.isNull()) ScriptInstructions(ui_, c.typed, true, &seen);
        SelectRows(*dialog->listing()->table(), {c.row});
        QTest::keyClick(dialog->listing()->table(), c.key, c.modifiers);
        EXPECT_TRUE(ui_.dialog_drivers.empty());
        EXPECT_EQ(seen.title, c.title);
        EXPECT_EQ(seen.status, c.status);
        if (c.key == Qt::Key_R) {
            EXPECT_EQ(seen.opened_with, replaced_text);
        }
        EXPECT_EQ(context_.document.CommandNames(), std::vector<std::u16string>{c.undo_name});
        // Insert after puts the new instruction one row below the selected one. Insert before
        // takes over the selected row and pushes the old instruction down.
        const int shown_row = c.key == Qt::Key_Insert && c.modifiers == Qt::ShiftModifier ? c.row + 1 : c.row;
        const QString shown = dialog->listing()->model()->index(shown_row, 2).data().toString();
        if (c.row_text.empty()) {
            EXPECT_EQ(shown, next_text);
        } else {
            EXPECT_EQ(ToU16(shown), c.row_text);
        }
        // The code is looked up again after the command instead of through an older reference.
        EXPECT_EQ(dialog->codeLengthEdit()->text(), QString::number(CodeOf(u"pick").Code().size()));
        const auto after = context_.document.Class()->Serialize();
        dialog.reset();
        ASSERT_TRUE(context_.document.Undo());
        EXPECT_EQ(context_.document.Class()->Serialize(), before);
        ASSERT_TRUE(context_.document.Redo());
        // The new constants are part of the bytes compared, so redo has to bring them back at the
        // same places in the pool.
        EXPECT_EQ(context_.document.Class()->Serialize(), after);
    }
}

// A text that does not read keeps OK off and says why; Escape and Cancel change nothing.
TEST_F(CodeDialogTest, InstructionDialogShowsErrorsAndCancelChangesNothing) {
    const auto before = context_.document.Class()->Serialize();
    auto dialog = Open(CodeOf(u"pick"));
    SelectRows(*dialog->listing()->table(), {0});
    InstructionDialogSeen seen;
    ScriptInstructions(ui_, "nop\niloda 1", false, &seen);
    dialog->listing()->RunCommand(command::kCodeInsertBefore);
    EXPECT_EQ(seen.status, "line 2: unknown mnemonic 'iloda'");
    EXPECT_FALSE(seen.ok_enabled);

    // A text that reads but is cancelled by the Cancel button.
    ui_.dialog_drivers.push_back([](ModalDialog handle) {
        auto& instructions = Shown<CDlgInstructions>(handle);
        // This text would need new constants if it were accepted. The bytes compared at the end
        // show that reading it for the status added none to the pool.
        QTest::keyClicks(instructions.edit(), "ldc \"never\"");
        EXPECT_TRUE(instructions.buttons()->button(QDialogButtonBox::Ok)->isEnabled());
        QTest::mouseClick(instructions.buttons()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        return instructions.result();
    });
    dialog->listing()->RunCommand(command::kCodeReplaceInstruction);
    EXPECT_TRUE(context_.document.CommandNames().empty());
    EXPECT_EQ(context_.document.Class()->Serialize(), before);
}

// Replace through the dialog, save, and let the JVM run the class with every check on.
TEST_F(CodeDialogTest, ReplacedInstructionRunsUnderTheVerifier) {
    auto dialog = Open(CodeOf(u"value"));
    SelectRows(*dialog->listing()->table(), {0});
    // The one-byte iconst_1 gives way to a load of an int constant and a nop, so the ireturn
    // behind it moves and the pool gains an entry. The JVM accepts the class only if both were
    // written consistently.
    ScriptInstructions(ui_, "ldc 123456\nnop", true);
    dialog->listing()->RunCommand(command::kCodeReplaceInstruction);
    dialog.reset();
    ASSERT_TRUE(context_.document.Class()->Save(U16(class_path_)));
    // -Xverify:all turns bytecode verification on for all classes, so a wrong stack or a broken
    // instruction boundary ends the run with an error before anything is printed.
    test::CommandResult run =
        test::RunCommand({*test::JdkTool("java"), "-Xverify:all", "-cp", build_.classes_dir.string(), "Patch"});
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(run.output, "123456\n");
}

}  // namespace
}  // namespace vel
