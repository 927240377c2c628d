#include "ui/editors/editor_dialog.h"

#include <QBoxLayout>
#include <QPushButton>

#include "ui/common/qt_user_interaction.h"
#include "ui/main/list_window.h"

namespace vel {

QPushButton* AddDialogButton(QBoxLayout& row, const QString& text, bool is_default) {
    auto* button = new QPushButton(text);
    button->setAutoDefault(false);
    button->setDefault(is_default);
    row.addWidget(button);
    return button;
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
