#pragma once
// The code listing of the Code editor: one row per instruction in one table of three columns, the
// operand stack and short description of the current instruction above it, and the commands that
// patch an instruction, copy and search rows, show the opcode help and make an exception handler of
// the selected rows. It reads the Code attribute at its location in the open class each time, and a
// patch is one command of the class.

#include <QPointer>
#include <QTableView>
#include <QWidget>

#include <cstddef>
#include <optional>
#include <vector>

#include "app/app_context.h"
#include "app/code_edits.h"
#include "app/code_location.h"
#include "app/command_names.h"
#include "model/code_attribute.h"

class QLineEdit;
class QMenu;

namespace vel {

class CodeListingModel;
class FindDialog;

// The listing's table: a right press keeps a selection of several rows (so the context menu acts
// on all of them), and the Ctrl keys of the listing's commands go to the listing instead of the
// table's own copy of one cell.
class CodeTableView final : public QTableView {
    Q_OBJECT
public:
    explicit CodeTableView(QWidget* parent);

    // The selected rows in ascending order.
    std::vector<std::size_t> SelectedRows() const;

signals:
    // A command of the listing, asked for by its Ctrl key or (Edit opcode) a double click.
    void commandRequested(int command);
    void contextMenuAt(const QPoint& global);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
};

class CDlgCodeEditor final : public QWidget {
    Q_OBJECT
public:
    CDlgCodeEditor(AppContext& context, CodeLocation location, QWidget* parent);

    CodeTableView* table() const { return table_; }
    CodeListingModel* model() const { return model_; }
    QLineEdit* operandStackEdit() const { return operand_stack_; }
    QLineEdit* shortDescriptionEdit() const { return short_description_; }
    QMenu* contextMenu() const { return menu_; }
    FindDialog* findDialog() const;

    // Rebuilds the rows from the code, keeping the scroll position; no row stays selected.
    void Fill();
    // Runs one of the listing's context-menu commands.
    void RunCommand(int command);
    // The row the user sees as current; none when there is none.
    std::optional<std::size_t> CurrentRow() const;

signals:
    // A patch ran as a command (the code changed, or the command failed and the class was
    // reloaded).
    void codeChanged();
    // The user asked for an exception handler over the code from `start` to `end`.
    void addExceptionHandler(std::size_t start, std::size_t end);

private:
    void EditOpcode();
    // The instruction commands: each asks through the instruction dialog (but Delete) and runs one
    // command of the class.
    void InsertInstructions(SplicePlace place);
    void ReplaceInstruction();
    void DeleteInstruction();
    QString PromptText(std::u16string_view where, std::size_t offset) const;
    // The window's classes for the frames an edit computes, and a report for what it says.
    InstructionEditOptions EditOptions() const;
    void RunInstructionEdit(InstructionEdit edit, std::size_t offset, const Document::Change& change,
                            const InstructionEditReport& report);
    // The offset of the current row's instruction; none without a current row.
    std::optional<std::size_t> CurrentOffset() const;
    void AddExceptionHandlerForSelection();
    void Copy(bool selected_only);
    void OpenFind();
    void FindNext();
    void ShowOpcodeDescription();
    void CurrentRowChanged();
    std::optional<std::uint8_t> OpcodeOfRow(std::optional<std::size_t> row) const;
    // The Code attribute as the class holds it now; null when it is no longer there.
    const CAttrCode* Code() const;

    AppContext& context_;
    const CodeLocation location_;
    QLineEdit* operand_stack_;
    QLineEdit* short_description_;
    CodeTableView* table_;
    CodeListingModel* model_;
    QMenu* menu_;
    QPointer<FindDialog> find_dialog_;
};

}  // namespace vel
