#pragma once
// Every edit that a window makes to the open class runs as one named command of the document, so
// that it can be undone and redone. A command that fails changes nothing and says so.

#include <QWidget>

#include <string>

#include "app/app_context.h"
#include "app/document.h"

namespace vel {

// Runs `change` on the open class as the command `name`. When it fails, an error over `owner`
// says "Can't <name>: the class could not be written." (the class is then as it was before).
EditResult ApplyCommand(AppContext& context, QWidget* owner, std::u16string name, const Document::Change& change);

}  // namespace vel
