/*
 * Runs an edit through the context's document under a command name and turns a failed result into
 * an error box. The result goes back to the caller unchanged, and without an interaction it is the
 * only sign of the failure.
 */
#include "app/apply_command.h"

namespace vel {

std::u16string CommandFailedText(std::u16string_view name) {
    return CommandFailedText(name, u"the class could not be written.");
}

std::u16string CommandFailedText(std::u16string_view name, std::u16string_view reason) {
    // "Can't " fills indexes 0 to 5, so text[6] is the name's first character.
    std::u16string text = u"Can't " + std::u16string(name) + u": " + std::u16string(reason);
    // The name starts a menu item; here it follows "Can't".
    if (!name.empty() && name.front() >= u'A' && name.front() <= u'Z') text[6] = static_cast<char16_t>(name.front() - u'A' + u'a');
    return text;
}

EditResult ApplyCommand(AppContext& context, OwnerWindow owner, const std::u16string& name,
                        const Document::Change& change) {
    const EditResult result = context.document.Apply(name, change);
    if (result == EditResult::kFailed && context.interaction) {
        context.interaction->ShowMessage(owner, u"Error", CommandFailedText(name), MessageIcon::kError,
                                         MessageButtons::kOk);
    }
    return result;
}

}  // namespace vel
