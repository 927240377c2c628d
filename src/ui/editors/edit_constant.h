#pragma once
// Opens the editor of a constant pool entry by its kind; what is saved is applied as one command.

#include <QWidget>

#include <cstdint>

#include "app/app_context.h"
#include "model/constant_pool.h"

namespace vel {

enum class EditOutcome { kNoEditor, kSaved, kNotSaved };

// Edits entry `index` of the open class: the editor works on a draft of the pool, and a save that
// changed the entry is the command "Edit constant XXXX". kSaved when the editor was saved.
EditOutcome EditConstant(AppContext& context, QWidget* owner, std::uint16_t index);

// Runs the editor of entry `index` of `pool` (a draft), which it changes in place when saved.
EditOutcome EditConstantIn(AppContext& context, QWidget* owner, ConstantPool& pool, std::uint16_t index);

}  // namespace vel
