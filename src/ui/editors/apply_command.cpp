/*
 * Passes a named change to the document and shows an error if it fails.
 */
#include "ui/editors/apply_command.h"

#include "app/command_names.h"
#include "ui/editors/editor_dialog.h"

namespace vel {

EditResult ApplyCommand(AppContext& context, QWidget* owner, std::u16string name, const Document::Change& change) {
    // Built first, because the name is moved away in the next step.
    const std::u16string failed = CommandFailedMessage(name);
    const EditResult result = context.document.Apply(std::move(name), change);
    if (result == EditResult::kFailed) ShowEditorError(context, owner, failed);
    return result;
}

}  // namespace vel
