#pragma once
// The settings' font values as a Qt font.

#include <QFont>

#include "app/app_settings.h"

namespace vel {

// A negative height is the character height in pixels; a positive one is the cell height, which
// the font's leading is taken from; 0 keeps the family's default size.
QFont FontFromSpec(const FontSpec& spec);

}  // namespace vel
