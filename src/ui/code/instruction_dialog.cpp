/*
 * Takes assembly text and reads the whole of it again on every change, keeping OK enabled only
 * while it gives at least one instruction. The constructor builds the widgets and runs the first
 * check itself; after that the edit's textChanged signal drives TextChanged, which sets both the
 * status line and the button. The assembled result is dropped after each check: what leaves the
 * dialog is the text, through Text.
 */
#include "ui/code/instruction_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/edit_draft.h"
#include "text/instruction_assembly.h"
#include "ui/common/font.h"
#include "ui/common/qt_text.h"

namespace vel {

CDlgInstructions::CDlgInstructions(AppContext& context, const QString& title, const QString& prompt,
                                   const std::u16string& text, std::size_t at, QWidget* parent)
    : QDialog(parent), context_(context), at_(at) {
    setWindowTitle(title);
    edit_ = new QPlainTextEdit(this);
    edit_->setFont(FontFromSpec(context_.settings.font()));
    edit_->setLineWrapMode(QPlainTextEdit::NoWrap);
    edit_->setTabChangesFocus(true);
    // Filled before textChanged is connected, because the handler uses status_ and buttons_, which
    // are not created yet.
    edit_->setPlainText(ToQString(text));
    status_ = new QLabel(this);
    status_->setWordWrap(true);
    // The status can quote what the user typed; as plain text, a piece such as "<init>" is not
    // taken for markup.
    status_->setTextFormat(Qt::PlainText);
    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(edit_, &QPlainTextEdit::textChanged, this, &CDlgInstructions::TextChanged);

    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(prompt, this);
    label->setWordWrap(true);
    layout->addWidget(label);
    layout->addWidget(edit_, 1);
    layout->addWidget(status_);
    layout->addWidget(buttons_);
    resize(560, 260);
    edit_->selectAll();
    edit_->setFocus();
    // The starting text was set without a signal, so its status and the OK button are brought up
    // to date here.
    TextChanged();
}

std::u16string CDlgInstructions::Text() const { return ToU16(edit_->toPlainText()); }

void CDlgInstructions::TextChanged() {
    // Read against a copy of the pool, so that typing adds nothing to the class.
    const CClassFile* klass = context_.document.Class();
    std::optional<PoolDraft> draft = klass ? PoolDraft::Of(klass->Pool(), nullptr) : std::nullopt;
    if (!draft) {
        status_->setText(QStringLiteral("The constant pool cannot be read."));
        buttons_->button(QDialogButtonBox::Ok)->setEnabled(false);
        return;
    }
    const AssembledInstructions assembled = AssembleInstructions(Text(), at_, draft->Pool(), nullptr);
    // A text that reads without error but holds no instruction leaves OK disabled, although its
    // status is not coloured as an error.
    const bool usable = assembled.ok() && assembled.instructions > 0;
    status_->setText(ToQString(AssemblyStatusText(assembled)));
    status_->setStyleSheet(assembled.ok() ? QString() : QStringLiteral("color: #b00020;"));
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(usable);
}

}  // namespace vel
