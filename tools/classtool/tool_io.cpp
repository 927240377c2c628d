#include "tool_io.h"

#include <cstdio>

#include "base/file_io.h"
#include "base/text_convert.h"

namespace vel::classtool {

void WriteUtf8Line(std::u16string_view line) {
    auto utf8 = Utf16ToUtf8(line);
    std::string_view text = utf8 ? std::string_view(*utf8) : std::string_view("#VEL#: error");
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
}

bool LoadClassFile(const std::string& file, CClassFile& klass) {
    if (klass.Load(std::filesystem::path(file))) {
        if (klass.TrailingByteCount() != 0) {
            std::fflush(stdout);
            std::fprintf(stderr, "%s: %s\n", file.c_str(), TrailingBytesNote(klass.TrailingByteCount()).c_str());
        }
        return true;
    }
    std::fflush(stdout);
    std::string reason = LoadErrorReason(klass.LastLoadError().value());
    std::fprintf(stderr, "%s: cannot be loaded: %s\n", file.c_str(), reason.c_str());
    return false;
}

}  // namespace vel::classtool
