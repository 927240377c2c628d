#pragma once
// A font as the settings store it, free of any window system: the window layer makes a real font
// of it, and the font chooser of the interaction seam takes and gives one.

#include <string>

namespace vel {

// `height` is the character height in pixels as a negative number (a positive one is a cell
// height, 0 the family's default size).
struct FontSpec {
    std::u16string face;
    int height = 0;
    int weight = 400;  // 400 normal, 700 bold
    int charset = 0;   // kept as stored
    bool italic = false;
    bool operator==(const FontSpec&) const = default;
};

}  // namespace vel
