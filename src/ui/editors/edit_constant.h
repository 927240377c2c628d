#pragma once
// Opens the editor of a constant pool entry by its kind and puts what it returns in place.

#include <QWidget>

#include <cstdint>

#include "app/app_context.h"

namespace vel {

enum class EditOutcome { kNoEditor, kSaved, kNotSaved };

// kSaved when the editor was saved; the class is marked modified only when the entry changed.
EditOutcome EditConstant(AppContext& context, QWidget* owner, std::uint16_t index);

}  // namespace vel
