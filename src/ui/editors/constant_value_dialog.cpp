/*
 * Picks one constant pool index, or the NULL row, for a ConstantValue attribute. The constructor
 * fills the list from the open class's pool, so a class must be open by then. Save copies the
 * selected row's index into chosen_ and accepts, and ChooseConstantValue runs the dialog and hands
 * that copy to its caller, with no write to the pool on the way.
 */
#include "ui/editors/constant_value_dialog.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "text/attribute_editor_text.h"
#include "ui/editors/chooser_combo.h"
#include "ui/editors/editor_dialog.h"
#include "ui/editors/editor_support.h"

namespace vel {

CDlgEditAttrConstantValue::CDlgEditAttrConstantValue(AppContext& context, std::uint16_t current, QWidget* parent)
    : QDialog(parent), context_(context) {
    setWindowTitle(QStringLiteral("Edit ConstantValue attribute"));
    const ConstantPool& pool = context.document.Class()->Pool();
    list_ = new ChooserCombo(
        pool, context.settings.flags.cp_hex_indexes,
        MakeChooserRows(pool, {.tags = {kConstantValueTags.begin(), kConstantValueTags.end()}, .null_row = true,
                               .current = current}),
        this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    cancel_ = AddDialogButton(*buttons, QStringLiteral("Cancel"), false);
    save_ = AddDialogButton(*buttons, QStringLiteral("Save"), true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addLayout(buttons);

    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(save_, &QPushButton::clicked, this, &CDlgEditAttrConstantValue::Save);
}

void CDlgEditAttrConstantValue::Save() {
    chosen_ = list_->ChosenIndex();
    // The test is for a missing selection, not for index 0: an optional that holds 0 still counts
    // as chosen.
    if (!chosen_) {
        ShowEditorError(context_, this, kNoSelectionMessage);
        return;
    }
    accept();
}

std::optional<std::uint16_t> ChooseConstantValue(AppContext& context, QWidget* owner, std::uint16_t current) {
    CDlgEditAttrConstantValue dialog(context, current, owner);
    if (!RunEditorDialog(context, dialog)) return std::nullopt;
    return dialog.chosen();
}

}  // namespace vel
