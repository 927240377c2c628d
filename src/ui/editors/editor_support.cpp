/*
 * Shows a vector of strings as list rows and runs a dialog, reducing its result to accepted or
 * not.
 */
#include "ui/editors/editor_support.h"

#include "ui/common/qt_user_interaction.h"

namespace vel {

RowTextModel* EditorRowsModel(const std::vector<std::u16string>& rows, QObject* parent) {
    // Both callbacks read the vector at call time, so its owner must reset the model after
    // changing it.
    return new RowTextModel([&rows] { return static_cast<int>(rows.size()); },
                            [&rows](int row) -> std::u16string_view {
                                return std::u16string_view(rows[static_cast<std::size_t>(row)]).substr(0, kEditorRowLimit);
                            },
                            parent);
}

bool RunEditorDialog(AppContext& context, QDialog& dialog) {
    return context.interaction->RunDialog(ModalOf(dialog)) == QDialog::Accepted;
}

}  // namespace vel
