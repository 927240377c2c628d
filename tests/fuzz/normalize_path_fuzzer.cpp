// Lexical path normalisation over any text.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/paths.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::u16string path;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        // A small alphabet makes separators and dots frequent.
        static const char16_t alphabet[] = u"/./../a.b//x\u00E9";
        path += data[i] % 2 ? alphabet[data[i + 1] % (sizeof alphabet / sizeof alphabet[0] - 1)]
                            : static_cast<char16_t>(data[i + 1] | data[i] << 8);
    }
    std::u16string original = path;
    vel::NormalizePath(path);
    // Normalising only ever removes characters, and never the root.
    if (path.size() > original.size()) std::abort();
    if (original.starts_with(u"/") && !path.starts_with(u"/")) std::abort();
    return 0;
}
