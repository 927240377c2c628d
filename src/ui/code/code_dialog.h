#pragma once
// The Code editor: max stack and max locals, the code length and counts, the exception table, the
// Code attribute's own attributes and, below them, the code listing. Every change is one command of
// the open class as soon as the user makes it (undone from the main window once the editor is
// closed); there is nothing to save or cancel when it closes. The editor finds the Code attribute
// by its location each time it reads it, so a command that failed and reloaded the class leaves
// it nothing stale.

#include <QDialog>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/code_location.h"
#include "app/document.h"
#include "model/code_attribute.h"
#include "text/exception_table_text.h"

class QLineEdit;
class QMenu;
class QPushButton;

namespace vel {

class CDlgCodeEditor;
class ListView;
class RowTextModel;
class TextTableModel;
class TextTableView;

class CDlgCode final : public QDialog {
    Q_OBJECT
public:
    CDlgCode(AppContext& context, CodeLocation location, QWidget* parent);

    QLineEdit* maxStackEdit() const { return max_stack_; }
    QLineEdit* maxLocalsEdit() const { return max_locals_; }
    QPushButton* maxStackButton() const { return max_stack_button_; }
    QPushButton* maxLocalsButton() const { return max_locals_button_; }
    QLineEdit* codeLengthEdit() const { return code_length_; }
    QLineEdit* exceptionsCountEdit() const { return exceptions_count_; }
    QLineEdit* attributesCountEdit() const { return attributes_count_; }
    // The exception table: one row per entry, in columns under titles.
    TextTableView* exceptionList() const { return exception_list_; }
    ListView* attributeList() const { return attribute_list_; }
    QMenu* exceptionMenu() const { return exception_menu_; }
    QMenu* attributeMenu() const { return attribute_menu_; }
    CDlgCodeEditor* listing() const { return listing_; }
    const std::vector<ExceptionTableRow>& exceptionRows() const { return exception_rows_; }

    // Runs a command of the exception list's or the attribute list's context menu. Editing,
    // adding and deleting attributes change the Code attribute's own attribute list.
    void RunCommand(int command);
    // A new exception entry over the code from `start` to `end`, through the entry editor; it is
    // added when the editor closes with OK.
    void AddException(std::size_t start, std::size_t end);

private:
    // The Code attribute as the class holds it now; null when it is no longer there.
    CAttrCode* Code();
    // Runs one edit as the command `name`; closes the editor when the code is gone after it.
    EditResult Run(const std::u16string& name, const Document::Change& change);
    // Whose code it is, for the command names.
    std::u16string OwnerText();
    // Shows every value, count and list again, after an editor that may have changed the class.
    void ShowAll();
    void EditMaxValue(bool stack);
    void ShowCounts();
    void FillExceptions(int select_row);
    void FillAttributes();
    // The exception table position of the selected row; none without a selection.
    std::optional<std::size_t> SelectedException() const;
    void EditSelectedException();
    void DeleteSelectedException();
    void MoveSelectedException(bool up);
    void DeleteSelectedAttribute();

    AppContext& context_;
    const CodeLocation location_;
    std::vector<ExceptionTableRow> exception_rows_;
    std::vector<std::u16string> attribute_rows_;
    QLineEdit* max_stack_;
    QLineEdit* max_locals_;
    QPushButton* max_stack_button_;
    QPushButton* max_locals_button_;
    QLineEdit* code_length_;
    QLineEdit* exceptions_count_;
    QLineEdit* attributes_count_;
    TextTableView* exception_list_;
    TextTableModel* exception_model_;
    ListView* attribute_list_;
    RowTextModel* attribute_model_;
    QMenu* exception_menu_;
    QMenu* attribute_menu_;
    CDlgCodeEditor* listing_;
};

// Runs the Code editor on `code`, an attribute body of the open class, over `owner` through the
// interaction seam.
void EditCode(AppContext& context, QWidget* owner, CAttrCode& code);

}  // namespace vel
