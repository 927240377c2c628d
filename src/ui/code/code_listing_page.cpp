/*
 * Shows a method's bytecode as a table of instructions and turns keys, clicks and menu choices
 * into commands on it. CodeTableView only translates input into command numbers, and
 * CDlgCodeEditor::RunCommand carries them out. An edit runs as one named command of the document;
 * unless the result is kUnchanged, Fill then rebuilds the rows and codeChanged tells the
 * listeners. Rows are a snapshot of the code, so methods that go from a row back to the bytes look
 * the Code attribute up again by its location and check for null.
 */
#include "ui/code/code_listing_page.h"

#include <algorithm>
#include <memory>
#include <numeric>

#include <QAction>
#include <QContextMenuEvent>
#include <QCursor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app/apply_command.h"
#include "app/code_edits.h"
#include "app/command_names.h"
#include "app/save_check.h"
#include "bytecode/instruction_length.h"
#include "text/code_listing.h"
#include "text/code_patch.h"
#include "text/instruction_text.h"
#include "text/number_format.h"
#include "ui/code/code_listing_model.h"
#include "ui/code/column_chooser.h"
#include "ui/code/find_dialog.h"
#include "ui/code/instruction_dialog.h"
#include "ui/code/opcode_help_window.h"
#include "ui/code/patch_editor.h"
#include "ui/common/clipboard.h"
#include "ui/common/font.h"
#include "ui/common/menu_resources.h"
#include "ui/common/qt_text.h"
#include "ui/common/qt_user_interaction.h"

namespace vel {

namespace {

// The listing's commands by the Ctrl key that runs them.
std::optional<int> CommandOfCtrlKey(int key) {
    switch (key) {
        case Qt::Key_C: return command::kCodeCopySelection;
        case Qt::Key_E: return command::kCodeEditOpcode;
        case Qt::Key_F: return command::kCodeFind;
        case Qt::Key_H: return command::kCodeOpcodeDescription;
        case Qt::Key_R: return command::kCodeReplaceInstruction;
        default: return std::nullopt;
    }
}

// The instruction commands' keys without Ctrl.
std::optional<int> CommandOfPlainKey(int key, Qt::KeyboardModifiers modifiers) {
    // Modifiers are compared exactly, so Insert and Shift+Insert stay two commands, and
    // Shift+Delete is none and goes on to the table.
    if (key == Qt::Key_Insert && modifiers == Qt::NoModifier) return command::kCodeInsertBefore;
    if (key == Qt::Key_Insert && modifiers == Qt::ShiftModifier) return command::kCodeInsertAfter;
    if (key == Qt::Key_Delete && modifiers == Qt::NoModifier) return command::kCodeDeleteInstruction;
    return std::nullopt;
}

// A string_view need not end in a null character, so the length is passed along.
QString Text(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

CodeTableView::CodeTableView(QWidget* parent) : QTableView(parent) {
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    verticalHeader()->hide();
    // Every row as high as the first: no row is measured, however many there are.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
}

std::vector<std::size_t> CodeTableView::SelectedRows() const {
    std::vector<std::size_t> rows;
    // A view has no selection model until a model is set on it.
    if (!selectionModel()) return rows;
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row) rows.push_back(static_cast<std::size_t>(row));
    }
    // Ranges need not come in row order, so the rows are sorted and repeats dropped: ranges 5-7
    // and 2-3 give 2, 3, 5, 6, 7.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void CodeTableView::keyPressEvent(QKeyEvent* event) {
    // Only Ctrl alone picks the first table of keys. Ctrl+Shift+C goes to the second, matches
    // nothing there and falls through to the table's own handling.
    std::optional<int> command = event->modifiers() == Qt::ControlModifier
                                     ? CommandOfCtrlKey(event->key())
                                     : CommandOfPlainKey(event->key(), event->modifiers());
    if (command) {
        emit commandRequested(*command);
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void CodeTableView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        // Several selected rows stay selected for the menu; otherwise the row under the mouse
        // becomes the one selected row.
        const QModelIndex index = indexAt(event->position().toPoint());
        if (SelectedRows().size() <= 1 && index.isValid()) {
            // This sets the current row as well as the selection, because the edit commands in the
            // menu act on the current row and not on the selection.
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
        // The press ends here, since the base class would apply its own selection rules to it and
        // could undo the choice made above.
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

void CodeTableView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The base class handles the event first; the edit command comes last because it opens a
    // dialog and returns only when that closes.
    QTableView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton) emit commandRequested(command::kCodeEditOpcode);
}

void CodeTableView::contextMenuEvent(QContextMenuEvent* event) {
    emit contextMenuAt(event->globalPos());
    event->accept();
}

CDlgCodeEditor::CDlgCodeEditor(AppContext& context, CodeLocation location, QWidget* parent)
    : QWidget(parent), context_(context), location_(std::move(location)) {
    operand_stack_ = new QLineEdit(this);
    short_description_ = new QLineEdit(this);
    operand_stack_->setReadOnly(true);
    short_description_->setReadOnly(true);
    model_ = new CodeListingModel(this);
    table_ = new CodeTableView(this);
    // Setting the model also creates the table's selection model, so the connection to
    // currentRowChanged and the first Fill must come after this line.
    table_->setModel(model_);
    const QFont font = FontFromSpec(context_.settings.font());
    table_->setFont(font);
    // The fixed row height comes from the font plus two pixels: a font 16 pixels high gives rows
    // of 18.
    table_->verticalHeader()->setDefaultSectionSize(QFontMetrics(font).height() + 2);
    const int digit = QFontMetrics(font).horizontalAdvance(QLatin1Char('0'));
    table_->setColumnWidth(CodeListingModel::kAddressColumnIndex, digit * 10);
    table_->setColumnWidth(CodeListingModel::kHexColumnIndex, digit * 30);
    menu_ = CreateContextMenu("code_ctx_menu", this);

    connect(table_, &CodeTableView::commandRequested, this, &CDlgCodeEditor::RunCommand);
    // popup returns at once; the user's choice arrives later through the menu's triggered signal,
    // connected next.
    connect(table_, &CodeTableView::contextMenuAt, this, [this](const QPoint& global) { menu_->popup(global); });
    connect(menu_, &QMenu::triggered, this, [this](QAction* action) {
        // An action carries its command number as its data; one without data is passed over.
        if (action->data().isValid()) RunCommand(action->data().toInt());
    });
    connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &CDlgCodeEditor::CurrentRowChanged);

    auto* edits = new QHBoxLayout;
    edits->setSpacing(4);
    edits->addWidget(operand_stack_, 1);
    edits->addWidget(short_description_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addLayout(edits);
    layout->addWidget(table_, 1);
    // Filling comes last because it uses the table, the model and both text fields.
    Fill();
}

void CDlgCodeEditor::Fill() {
    // Scroll position and current row are read before the rows are replaced, because the model's
    // reset loses them.
    const int top = table_->verticalScrollBar()->value();
    const std::optional<std::size_t> current = CurrentRow();
    const ConstantPool* pool = context_.document.Class() ? &context_.document.Class()->Pool() : nullptr;
    const CAttrCode* code = Code();
    {
        // The model's reset moves the current row; the description follows once, below.
        const QSignalBlocker blocker(table_->selectionModel());
        // Code that is no longer there gives an empty table, not the old rows.
        model_->SetRows(code ? CodeListingRows(code->Code(), pool) : std::vector<CodeListingRow>());
        // The row number is kept, not the instruction: with row 7 current, code that shrinks to 5
        // rows leaves no current row, and after an insertion above it row 7 shows another
        // instruction. NoUpdate makes the row current without selecting it.
        if (current && *current < model_->Rows().size()) {
            table_->selectionModel()->setCurrentIndex(model_->index(static_cast<int>(*current), 0),
                                                      QItemSelectionModel::NoUpdate);
        }
    }
    table_->verticalScrollBar()->setValue(top);
    // The blocked signals told nobody about the current row, so the description is refreshed by
    // hand, exactly once.
    CurrentRowChanged();
}

FindDialog* CDlgCodeEditor::findDialog() const { return find_dialog_; }

const CAttrCode* CDlgCodeEditor::Code() const {
    const CClassFile* klass = context_.document.Class();
    return klass ? CodeAt(*klass, location_) : nullptr;
}

std::optional<std::size_t> CDlgCodeEditor::CurrentRow() const {
    const QModelIndex current = table_->currentIndex();
    if (!current.isValid()) return std::nullopt;
    return static_cast<std::size_t>(current.row());
}

std::optional<std::uint8_t> CDlgCodeEditor::OpcodeOfRow(std::optional<std::size_t> row) const {
    // The row and its offset are both checked, since the rows may be older than the code: a row at
    // offset 12 gives none once the code has only 10 bytes. The byte at an instruction's first
    // offset is its opcode.
    if (!row || *row >= model_->Rows().size()) return std::nullopt;
    const std::size_t offset = model_->Rows()[*row].offset;
    const CAttrCode* code = Code();
    if (!code || offset >= code->Code().size()) return std::nullopt;
    return code->Code()[offset];
}

void CDlgCodeEditor::CurrentRowChanged() {
    std::optional<std::uint8_t> opcode = OpcodeOfRow(CurrentRow());
    // Without an opcode the fields are emptied, so they never describe an instruction that is no
    // longer current.
    if (!opcode) {
        operand_stack_->clear();
        short_description_->clear();
        return;
    }
    const OpcodeHelpRecord& record = context_.opcodeReference.RecordOrNoData(*opcode);
    operand_stack_->setText(Text(record.operand_stack));
    short_description_->setText(Text(record.short_description));
    // The help window is held by a QPointer, which turns null when the window is destroyed, so it
    // is tested before use.
    if (QPointer<CDlgOpcodesHelp> help = OpcodeHelpWindowOf(context_)) help->ShowOpcode(*opcode, false);
}

void CDlgCodeEditor::RunCommand(int command) {
    // Keys, double clicks and the context menu all end up here, so a command acts the same however
    // it was asked for. An unlisted number does nothing.
    switch (command) {
        case command::kCodeEditOpcode: EditOpcode(); break;
        case command::kCodeAddExceptionHandler: AddExceptionHandlerForSelection(); break;
        case command::kCodeCopySelection: Copy(true); break;
        case command::kCodeCopyAll: Copy(false); break;
        case command::kCodeFind: OpenFind(); break;
        case command::kCodeOpcodeDescription: ShowOpcodeDescription(); break;
        case command::kCodeInsertBefore: InsertInstructions(SplicePlace::kBefore); break;
        case command::kCodeInsertAfter: InsertInstructions(SplicePlace::kAfter); break;
        case command::kCodeReplaceInstruction: ReplaceInstruction(); break;
        case command::kCodeDeleteInstruction: DeleteInstruction(); break;
        default: break;
    }
}

void CDlgCodeEditor::EditOpcode() {
    const CAttrCode* code = Code();
    if (!code) return;
    const std::vector<CodeListingRow>& rows = model_->Rows();
    // Without a current row the editor opens on the first row, and without any rows at offset 0.
    // The instruction commands differ: they do nothing when there is no current row, except for
    // inserting into empty code.
    const std::size_t row = CurrentRow().value_or(0);
    const std::size_t offset = row < rows.size() ? rows[row].offset : 0;
    CDlgMiniHexEdit editor(context_, *code, offset, QCursor::pos(), this);
    context_.interaction->RunDialog(ModalOf(editor));
    if (!editor.Bytes()) return;
    // The patch goes into a copy, so the class stays untouched until the command runs, and the
    // early returns below leave nothing to take back.
    std::vector<std::uint8_t> patched = code->Code();
    switch (ApplyCodePatch(patched, offset, *editor.Bytes())) {
        case PatchOutcome::kApplied: break;
        case PatchOutcome::kNothingToApply: return;
        case PatchOutcome::kCodeTooLong:
            context_.interaction->ShowMessage(
                OwnerOf(this), u"Error",
                u"The patched code would be longer than 65535 bytes, the most a method's code may hold. "
                u"The code was not changed.",
                MessageIcon::kError, MessageButtons::kOk);
            return;
    }
    // Offsets of a code of at most 65,535 bytes.
    const EditResult result = ApplyCommand(
        context_, OwnerOf(this),
        PatchCodeName(CodeOwnerText(*context_.document.Class(), location_), static_cast<std::uint16_t>(offset)),
        ReplaceCodeBytesChange(location_, std::move(patched)));
    // A failed command gets past this check too, because the class may have been reloaded and the
    // rows would then be out of date.
    if (result == EditResult::kUnchanged) return;
    Fill();
    emit codeChanged();
}

std::optional<std::size_t> CDlgCodeEditor::CurrentOffset() const {
    const std::optional<std::size_t> row = CurrentRow();
    // The current row is checked against the rows, so an empty listing gives no offset.
    if (!row || *row >= model_->Rows().size()) return std::nullopt;
    return model_->Rows()[*row].offset;
}

void CDlgCodeEditor::InsertInstructions(SplicePlace place) {
    const CAttrCode* code = Code();
    if (!code) return;
    // An empty code takes its first instructions at 0; otherwise they go beside the current one.
    std::optional<std::size_t> offset = code->Code().empty() ? std::optional<std::size_t>(0) : CurrentOffset();
    if (!offset) return;
    std::size_t at = *offset;
    // `at` is where the new instructions will start, which the dialog is given. After a 3-byte
    // instruction at offset 5 it is 8; before that instruction, or in empty code, it equals
    // `offset`. The edit itself gets `offset` and `place`, not `at`.
    if (place == SplicePlace::kAfter && !code->Code().empty()) {
        const InstructionSize size = InstructionLength(code->Code(), *offset);
        // If the current instruction's length can't be told, there is no known place after it and
        // the command stops.
        if (!size) return;
        at += size.length;
    }
    const bool before = place == SplicePlace::kBefore;
    CDlgInstructions dialog(context_, before ? QStringLiteral("Insert instruction before") : QStringLiteral("Insert instruction after"),
                            PromptText(before ? u"before" : u"after", *offset), {}, at, this);
    if (context_.interaction->RunDialog(ModalOf(dialog)) != QDialog::Accepted) return;
    // The options stay in a local variable until the edit has run: the change gets them with the
    // report inside, and RunInstructionEdit reads the same report through a reference after the
    // change has been applied.
    const InstructionEditOptions options = EditOptions();
    RunInstructionEdit(InstructionEdit::kInsert, *offset,
                       InsertInstructionsChange(location_, *offset, place, dialog.Text(), options), *options.report);
}

void CDlgCodeEditor::ReplaceInstruction() {
    const CAttrCode* code = Code();
    const std::optional<std::size_t> offset = CurrentOffset();
    if (!code || !offset) return;
    const ConstantPool* pool = &context_.document.Class()->Pool();
    // The dialog starts with the current instruction's text, so a small correction needs no
    // retyping; when the instruction can't be written as text it starts empty.
    std::u16string text = InstructionText(code->Code(), *offset, pool).value_or(std::u16string());
    CDlgInstructions dialog(context_, QStringLiteral("Replace instruction"), PromptText(u"in place of", *offset), text,
                            *offset, this);
    if (context_.interaction->RunDialog(ModalOf(dialog)) != QDialog::Accepted) return;
    const InstructionEditOptions options = EditOptions();
    RunInstructionEdit(InstructionEdit::kReplace, *offset,
                       ReplaceInstructionChange(location_, *offset, dialog.Text(), options), *options.report);
}

void CDlgCodeEditor::DeleteInstruction() {
    const std::optional<std::size_t> offset = CurrentOffset();
    // Deleting needs no input, so no dialog comes between these checks and the command.
    if (!Code() || !offset) return;
    const InstructionEditOptions options = EditOptions();
    RunInstructionEdit(InstructionEdit::kDelete, *offset, DeleteInstructionChange(location_, *offset, options),
                       *options.report);
}

InstructionEditOptions CDlgCodeEditor::EditOptions() const {
    // Each call makes a new report, so an error left by an earlier edit can't appear in the
    // message of a later one.
    return {WindowHierarchy(context_), std::make_shared<InstructionEditReport>()};
}

QString CDlgCodeEditor::PromptText(std::u16string_view where, std::size_t offset) const {
    // `where` has to fit into the sentence: "before", "after" or "in place of" the instruction at
    // the offset.
    std::u16string text = u"Instructions to put " + std::u16string(where) + u" the instruction at ";
    AppendHex(text, offset, 8);
    text += u", one a line as the listing shows them (iload 3, ldc \"text\", goto pos.00000039, "
            u"invokevirtual java/io/PrintStream.println(Ljava/lang/String;)V):";
    return ToQString(text);
}

void CDlgCodeEditor::RunInstructionEdit(InstructionEdit edit, std::size_t offset, const Document::Change& change,
                                        const InstructionEditReport& report) {
    // Offsets of a code of at most 65,535 bytes.
    const std::u16string name = InstructionEditName(edit, CodeOwnerText(*context_.document.Class(), location_),
                                                    static_cast<std::uint16_t>(offset));
    // The change is applied directly, not through ApplyCommand, so that the message below can give
    // the reason the edit itself put in the report. That report is filled during this call and
    // must not be read earlier.
    const EditResult result = context_.document.Apply(name, change);
    if (result == EditResult::kFailed) {
        context_.interaction->ShowMessage(
            OwnerOf(this), u"Error",
            CommandFailedText(name, report.error.empty() ? u"the class could not be written." : report.error),
            MessageIcon::kError, MessageButtons::kOk);
    }
    // A failure goes on past its message to here, so the listing is rebuilt after a failed edit as
    // well as after a successful one.
    if (result == EditResult::kUnchanged) return;
    Fill();
    emit codeChanged();
}

void CDlgCodeEditor::AddExceptionHandlerForSelection() {
    const std::vector<std::size_t> selected = table_->SelectedRows();
    const CAttrCode* code = Code();
    if (!code) return;
    // The selected rows are turned into a range of code offsets. When they give no range, nothing
    // is emitted; otherwise the receiver of the signal makes the entry, and this widget changes
    // nothing itself.
    if (std::optional<CodeRange> range = SelectedCodeRange(model_->Rows(), selected, code->Code().size())) {
        emit addExceptionHandler(range->start, range->end);
    }
}

void CDlgCodeEditor::Copy(bool selected_only) {
    const unsigned columns = ChooseCopyColumns(context_, this);
    // Zero stands both for a cancelled dialog and for no column ticked; either way the clipboard
    // keeps its content.
    if (columns == 0) return;
    std::vector<std::size_t> rows;
    if (selected_only) {
        rows = table_->SelectedRows();
    } else {
        rows.resize(model_->Rows().size());
        // Copying everything lists each row number, 0, 1, 2, 3 for four rows, so both kinds of
        // copy share the call below and the user's selection is not touched.
        std::iota(rows.begin(), rows.end(), std::size_t{0});
    }
    if (std::optional<std::u16string> text = CodeRowsCopyText(model_->Rows(), rows, columns)) {
        CopyTextToClipboard(*text);
    }
}

void CDlgCodeEditor::OpenFind() {
    // There is one find dialog at a time: asking again brings the open one forward with the cursor
    // in its text field and keeps what was typed.
    if (find_dialog_) {
        find_dialog_->show();
        find_dialog_->raise();
        find_dialog_->activateWindow();
        find_dialog_->textEdit()->setFocus();
        return;
    }
    find_dialog_ = new FindDialog(this);
    // Closing the dialog deletes it, which sets the QPointer find_dialog_ back to null; the next
    // Find then builds a new one.
    find_dialog_->setAttribute(Qt::WA_DeleteOnClose);
    connect(find_dialog_, &FindDialog::findRequested, this, &CDlgCodeEditor::FindNext);
    find_dialog_->show();
}

void CDlgCodeEditor::FindNext() {
    if (!find_dialog_) return;
    const std::u16string text = find_dialog_->Text();
    // The search is given the current row, and a hit becomes the current row below, so repeated
    // requests move on from hit to hit.
    std::optional<std::size_t> found =
        FindCodeRow(model_->Rows(), CurrentRow(), {text, find_dialog_->MatchCase(), find_dialog_->Backward()});
    if (!found) {
        // Clearing the selection shows that nothing was found. The current row stays, so the next
        // search is given the same row.
        table_->clearSelection();
        return;
    }
    const QModelIndex index = model_->index(static_cast<int>(*found), 0);
    // Making the hit current also fires currentRowChanged, which updates the description above the
    // table.
    table_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    table_->scrollTo(index);
}

void CDlgCodeEditor::ShowOpcodeDescription() {
    std::optional<std::uint8_t> opcode = OpcodeOfRow(CurrentRow());
    if (!opcode) return;
    if (QPointer<CDlgOpcodesHelp> help = OpcodeHelpWindowOf(context_)) help->ShowOpcode(*opcode, true);
}

}  // namespace vel
