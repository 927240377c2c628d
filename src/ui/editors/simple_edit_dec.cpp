/*
 * Asks the user for one unsigned decimal number and hands it back to the caller. EditDecimalValue
 * builds the dialog on the stack, runs it, and reads the result only if it closed saved. Save is
 * the gate: it parses the text against max_ and keeps the dialog open until the parse succeeds.
 */
#include "ui/editors/simple_edit_dec.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "ui/common/qt_text.h"
#include "ui/editors/editor_dialog.h"
#include "ui/editors/editor_support.h"

namespace vel {

CDlgSimpleEditDec::CDlgSimpleEditDec(AppContext& context, std::uint32_t value, std::uint32_t max, QWidget* parent)
    : QDialog(parent), context_(context), max_(max), value_(value) {
    setWindowTitle(QStringLiteral("Edit value"));
    setWindowModality(Qt::WindowModal);
    edit_ = new QLineEdit(QString::number(value), this);
    // Digits only; whether the number fits is checked on Save, where a message can say why.
    edit_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit_));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    save_ = AddDialogButton(*buttons, QStringLiteral("Save"), true);
    QPushButton* cancel = AddDialogButton(*buttons, QStringLiteral("Cancel"), false);
    connect(save_, &QPushButton::clicked, this, &CDlgSimpleEditDec::Save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(edit_);
    layout->addLayout(buttons);
    edit_->selectAll();
}

// value_ changes only after a successful parse, so a refused text leaves the old number in place
// and the dialog open. With a max_ of 65535, typing 70000 passes the digits-only validator and is
// refused here.
void CDlgSimpleEditDec::Save() {
    std::optional<std::uint32_t> value = ParseDecimalValue(ToU16(edit_->text()), max_);
    if (!value) {
        ShowEditorError(context_, this, DecimalValueRangeMessage(max_));
        return;
    }
    value_ = *value;
    accept();
}

std::optional<std::uint32_t> EditDecimalValue(AppContext& context, QWidget* owner, std::uint32_t value,
                                              std::uint32_t max) {
    CDlgSimpleEditDec dialog(context, value, max, owner);
    // An empty optional means the editor was not saved, which keeps that case apart from a saved
    // 0.
    if (!RunEditorDialog(context, dialog)) return std::nullopt;
    return dialog.Value();
}

}  // namespace vel
