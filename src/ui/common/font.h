#pragma once
// The settings' font values as a Qt font, and back.

#include <QFont>

#include "app/app_settings.h"

namespace vel {

// A negative height is the character height in pixels; a positive one is the cell height, which
// the font's leading is taken from; 0 keeps the family's default size.
QFont FontFromSpec(const FontSpec& spec);

// The values the settings store for `font`: its family, the character height in pixels that the
// font really gets (negative), bold or normal, italic, and the given charset.
FontSpec SpecFromFont(const QFont& font, int charset);

}  // namespace vel
