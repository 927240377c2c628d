#pragma once
// The opcode help window: the reference text of every opcode, one record chosen from a list. It is
// a top-level window without parent, so a modal dialog (the Code editor) does not block it, and it
// lives as long as the main window: closing it only hides it. Other windows reach it only through
// OpcodeHelpWindowOf, which gives a guarded pointer that turns null when the window is gone.

#include <QPointer>
#include <QWidget>

#include <cstdint>

#include "app/app_context.h"

class QLineEdit;
class QPlainTextEdit;

namespace vel {

class ListView;
class RowTextModel;

class CDlgOpcodesHelp final : public QWidget {
    Q_OBJECT
public:
    explicit CDlgOpcodesHelp(AppContext& context);

    const AppContext& context() const { return context_; }
    ListView* list() const { return list_; }
    QLineEdit* nameEdit() const { return name_; }
    QLineEdit* operandStackEdit() const { return operand_stack_; }
    QLineEdit* shortDescriptionEdit() const { return short_description_; }
    QPlainTextEdit* fullDescriptionEdit() const { return full_description_; }

    // Selects the opcode's record and shows its texts (nothing for an opcode without record); with
    // `show` also makes the window visible. A hidden window stays hidden otherwise.
    void ShowOpcode(std::uint8_t opcode, bool show);
    // Makes the window visible and active. It opens centred over the active window, wholly on the
    // screen, the first time and whenever it was left partly off the screen; otherwise where it was.
    void Present();

protected:
    void closeEvent(QCloseEvent* event) override;
    // Escape closes (hides) the window, as the close box does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ShowRecord(int row);

    AppContext& context_;
    RowTextModel* model_;
    ListView* list_;
    QLineEdit* name_;
    QLineEdit* operand_stack_;
    QLineEdit* short_description_;
    QPlainTextEdit* full_description_;
    bool placed_ = false;
};

// The help window of `context` (the one its main window made), or null when there is none.
QPointer<CDlgOpcodesHelp> OpcodeHelpWindowOf(const AppContext& context);

}  // namespace vel
