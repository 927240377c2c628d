#pragma once
// The core's wide texts and Qt's strings are both UTF-16: the conversions copy the code units.

#include <QString>

#include <string>
#include <string_view>

namespace vel {

inline QString ToQString(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::u16string ToU16(const QString& text) {
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
}

}  // namespace vel
