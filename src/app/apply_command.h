#pragma once
// Running one edit of a window as a command of the open class, with the one error box every
// window shows when a command fails.

#include <string>

#include "app/app_context.h"
#include "app/document.h"

namespace vel {

// Runs `change` as the command `name` (see app/command_names.h). When it fails, the class is as
// before it and an error box over `owner` says so: "Can't patch code of method run() at
// 0x0012: the class could not be written."
EditResult ApplyCommand(AppContext& context, OwnerWindow owner, const std::u16string& name,
                        const Document::Change& change);

// The text of that error box.
std::u16string CommandFailedText(std::u16string_view name);
// The same with the reason the command gave: "Can't insert instruction in method run() at 0x0012:
// line 1: unknown mnemonic 'iloda'".
std::u16string CommandFailedText(std::u16string_view name, std::u16string_view reason);

}  // namespace vel
