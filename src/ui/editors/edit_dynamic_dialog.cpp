/*
 * Edits the two halves of a Dynamic or InvokeDynamic entry: a typed bootstrap method number and a
 * NameAndType picked from a list. The constructor ties the dialog to the entry in the given pool,
 * Save checks both inputs and writes them straight into that entry, and EditDynamic runs the
 * dialog only if the constructor accepted the entry. The pool must outlive the dialog and keep the
 * entry in place, because entry_ points into it.
 */
#include "ui/editors/edit_dynamic_dialog.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/number_parse.h"
#include "ui/common/qt_text.h"
#include "ui/editors/chooser_combo.h"
#include "ui/editors/editor_dialog.h"
#include "ui/editors/editor_support.h"

namespace vel {

CDlgEditDynamic::CDlgEditDynamic(AppContext& context, QWidget* owner, ConstantPool& pool, std::uint16_t index)
    : QDialog(owner), context_(context) {
    cp_info* slot = ConstantAt(pool, index);
    // Returning early leaves entry_ null, which CanOpen reports; the widgets are then null as
    // well.
    if (!slot || (slot->tag() != kTagDynamic && slot->tag() != kTagInvokeDynamic)) return;
    entry_ = ExactCast<CONSTANT_U16U16_info>(slot);
    if (!entry_) return;
    setWindowTitle(slot->tag() == kTagDynamic ? QStringLiteral("Edit CONSTANT_Dynamic")
                                              : QStringLiteral("Edit CONSTANT_InvokeDynamic"));
    bootstrap_ = new QLineEdit(QString::number(entry_->First()));
    name_and_type_ = new ChooserCombo(pool, context.settings.flags.cp_hex_indexes,
                                      MakeChooserRows(pool, {.tags = {kTagNameAndType}, .current = entry_->Second()}));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Bootstrap method:"), bootstrap_);
    form->addRow(QStringLiteral("Name and Type:"), name_and_type_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    connect(AddConstantEditorButtons(context, *this, *layout, index).save, &QPushButton::clicked, this,
            &CDlgEditDynamic::Save);
}

void CDlgEditDynamic::Save() {
    // 0xFFFF is the largest number the 16-bit field can hold, so the cast in StorePair's argument
    // loses nothing.
    std::optional<std::uint64_t> bootstrap = ParseUnsignedDecimal(ToU16(bootstrap_->text()), 0xFFFF);
    if (!bootstrap) {
        ShowEditorError(context_, this, kIncorrectValuesMessage);
        return;
    }
    std::optional<std::uint16_t> name_and_type = name_and_type_->ChosenIndex();
    if (!name_and_type) {
        ShowEditorError(context_, this, kNoSelectionMessage);
        return;
    }
    // Written only after both inputs have passed, so a refused save leaves the entry as it was and
    // the dialog open.
    StorePair(*entry_, static_cast<std::uint16_t>(*bootstrap), *name_and_type);
    accept();
}

bool EditDynamic(AppContext& context, QWidget* owner, ConstantPool& pool, std::uint16_t index) {
    CDlgEditDynamic dialog(context, owner, pool, index);
    return dialog.CanOpen() && RunEditorDialog(context, dialog);
}

}  // namespace vel
