/*
 * Asks which listing columns to copy and answers with a set of bits. ChooseCopyColumns runs the
 * dialog, whose boxes start from the flags in the settings; Ok writes the boxes back to those
 * flags, so the next copy starts with the same choice, while Cancel leaves them alone.
 */
#include "ui/code/column_chooser.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "text/code_listing.h"
#include "ui/common/qt_user_interaction.h"

namespace vel {

ColumnChooser::ColumnChooser(AppContext& context, QWidget* parent) : QDialog(parent), context_(context) {
    setWindowTitle(QStringLiteral("Select column"));
    setWindowModality(Qt::WindowModal);
    const auto& flags = context_.settings.flags;
    address_ = new QCheckBox(QStringLiteral("Address column"), this);
    hex_ = new QCheckBox(QStringLiteral("Hex column"), this);
    instruction_ = new QCheckBox(QStringLiteral("Disassembly column"), this);
    address_->setChecked(flags.copy_address);
    hex_->setChecked(flags.copy_hex);
    instruction_->setChecked(flags.copy_disassembly);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* ok = new QPushButton(QStringLiteral("Ok"), this);
    ok->setDefault(true);
    // Buttons in a dialog take over Enter when focused unless this is off, so Enter keeps meaning
    // Ok.
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &ColumnChooser::Ok);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(address_);
    layout->addWidget(hex_);
    layout->addWidget(instruction_);
    layout->addLayout(buttons);
}

unsigned ColumnChooser::Columns() const {
    // Each ticked box adds its bit: address and instruction ticked give kAddressColumn |
    // kInstructionColumn, and no box gives 0.
    return (address_->isChecked() ? kAddressColumn : 0u) | (hex_->isChecked() ? kHexColumn : 0u) |
           (instruction_->isChecked() ? kInstructionColumn : 0u);
}

void ColumnChooser::Ok() {
    auto& flags = context_.settings.flags;
    flags.copy_address = address_->isChecked();
    flags.copy_hex = hex_->isChecked();
    flags.copy_disassembly = instruction_->isChecked();
    accept();
}

unsigned ChooseCopyColumns(AppContext& context, QWidget* owner) {
    ColumnChooser chooser(context, owner);
    // Cancelling gives 0, the same as Ok without a ticked box, so callers need only one test.
    if (context.interaction->RunDialog(ModalOf(chooser)) != QDialog::Accepted) return 0;
    return chooser.Columns();
}

}  // namespace vel
