/*
 * Builds the button row that constant editors share and opens messages and the references list
 * over them. The row connects Cancel and Show References itself and hands back the buttons its
 * caller still has to work with.
 */
#include "ui/editors/editor_dialog.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QPushButton>

#include "ui/common/qt_user_interaction.h"
#include "ui/main/list_window.h"

namespace vel {

QPushButton* AddDialogButton(QBoxLayout& row, const QString& text, bool is_default) {
    auto* button = new QPushButton(text);
    // Qt makes push buttons in a dialog auto-default, and a focused one would then take Enter from
    // the default button.
    button->setAutoDefault(false);
    button->setDefault(is_default);
    row.addWidget(button);
    return button;
}

ConstantEditorButtons AddConstantEditorButtons(AppContext& context, QDialog& dialog, QBoxLayout& layout,
                                               std::uint16_t index) {
    auto* row = new QHBoxLayout;
    QPushButton* references = AddDialogButton(*row, QStringLiteral("Show References"), false);
    row->addStretch();
    QPushButton* cancel = AddDialogButton(*row, QStringLiteral("Cancel"), false);
    QPushButton* save = AddDialogButton(*row, QStringLiteral("Save"), true);
    layout.addLayout(row);
    // The index is copied but the context is held by reference, so the context must outlive the
    // dialog. With the dialog as receiver, the connection ends when the dialog is destroyed.
    QObject::connect(references, &QPushButton::clicked, &dialog,
                     [&context, &dialog, index] { ShowReferencesOver(context, &dialog, index); });
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    return {references, save};
}

void ShowEditorError(AppContext& context, QWidget* owner, std::u16string_view text) {
    context.interaction->ShowMessage(OwnerOf(owner), u"Error", text, MessageIcon::kError, MessageButtons::kOk);
}

void ShowReferencesOver(AppContext& context, QWidget* owner, std::uint16_t index) {
    // The window deletes itself when it closes; until then `owner` owns it.
    ListWindow* window = ListWindow::ForReferences(context, index, owner);
    context.interaction->RunDialog(ModalOf(*window));
}

}  // namespace vel
