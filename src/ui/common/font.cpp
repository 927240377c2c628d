/*
 * Turns stored font values into a QFont and back, reducing the weight to bold or normal in both
 * directions.
 */
#include "ui/common/font.h"

#include <QFontInfo>
#include <QFontMetrics>

#include <algorithm>

#include "ui/common/qt_text.h"

namespace vel {

QFont FontFromSpec(const FontSpec& spec) {
    QFont font(ToQString(spec.face));
    // Matters when the face is not installed: font matching then prefers a fixed-pitch family.
    font.setStyleHint(QFont::TypeWriter);
    font.setWeight(spec.weight >= 600 ? QFont::Bold : QFont::Normal);
    font.setItalic(spec.italic);
    if (spec.height < 0) {
        font.setPixelSize(-spec.height);
    } else if (spec.height > 0) {
        // A cell height includes the internal leading: find the character height that fills it.
        font.setPixelSize(spec.height);
        QFontMetrics metrics(font);
        int leading = metrics.height() - metrics.ascent() - metrics.descent();
        font.setPixelSize(std::max(1, spec.height - std::max(0, leading)));
    }
    return font;
}

FontSpec SpecFromFont(const QFont& font, int charset) {
    // QFont::pixelSize() is -1 for a font sized in points; QFontInfo gives pixels in either case.
    QFontInfo info(font);
    return FontSpec{ToU16(font.family()), -info.pixelSize(), font.weight() >= QFont::DemiBold ? 700 : 400, charset,
                    font.italic()};
}

}  // namespace vel
