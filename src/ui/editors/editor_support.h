#pragma once
// What the attribute editors share: a list model over a vector of rows, and running a dialog.

#include <QDialog>

#include <string>
#include <vector>

#include "app/app_context.h"
#include "ui/common/row_text_model.h"

namespace vel {

// Longer rows are cut for the lists, which draw them in one line anyway.
inline constexpr std::size_t kEditorRowLimit = 512;

// A model over `rows`, which must outlive it; rows beyond kEditorRowLimit characters are cut.
RowTextModel* EditorRowsModel(const std::vector<std::u16string>& rows, QObject* parent);

// Runs `dialog` modally through the interaction seam; true when it was accepted.
bool RunEditorDialog(AppContext& context, QDialog& dialog);

}  // namespace vel
