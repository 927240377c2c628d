#include "tool_io.h"

#include <cstdio>

#include "base/text_convert.h"
#include "model/file_io.h"

namespace vel::classtool {

namespace {

// Failure messages of a load, joined on one line.
std::string OneLine(std::string text) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    for (char& c : text) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    return text;
}

}  // namespace

void WriteUtf8Line(std::u16string_view line) {
    auto utf8 = Utf16ToUtf8(line);
    std::string_view text = utf8 ? std::string_view(*utf8) : std::string_view("#VEL#: error");
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
}

bool LoadClassFile(const std::string& file, CClassFile& klass, CLogMemory& log) {
    std::u16string name = Utf8ToUtf16(file);
    auto bytes = ReadWholeFile(name, &log);
    if (bytes && klass.LoadFromBytes(*bytes, name)) return true;
    std::fflush(stdout);
    std::fprintf(stderr, "%s: cannot be loaded: %s\n", file.c_str(), OneLine(log.text()).c_str());
    return false;
}

}  // namespace vel::classtool
