/*
 * Loads classes for the commands and prints their text, keeping results on standard output and
 * load problems on standard error. Both loaders pass their outcome through ReportLoad, which words
 * the message and returns the outcome unchanged.
 */
#include "tool_io.h"

#include <cstdio>

#include "base/file_io.h"
#include "base/text_convert.h"

namespace vel::classtool {

namespace {

// The lines of a load that ended as `loaded` says, on standard error.
bool ReportLoad(const std::string& name, const CClassFile& klass, bool loaded, const std::string& failure = {}) {
    // Standard output may be buffered; flushing it first keeps a message behind the results
    // printed before it.
    std::fflush(stdout);
    if (!loaded) {
        // A given failure means the bytes never reached klass, so there is no load error to ask it
        // for.
        std::string reason = failure.empty() ? LoadErrorReason(klass.LastLoadError().value()) : failure;
        std::fprintf(stderr, "%s: cannot be loaded: %s\n", name.c_str(), reason.c_str());
        return false;
    }
    if (klass.TrailingByteCount() != 0) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), TrailingBytesNote(klass.TrailingByteCount()).c_str());
    }
    return true;
}

}  // namespace

void WriteUtf8Line(std::u16string_view line) {
    auto utf8 = Utf16ToUtf8(line);
    std::string_view text = utf8 ? std::string_view(*utf8) : std::string_view("#VEL#: error");
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
}

bool LoadClassFile(const std::string& file, CClassFile& klass) {
    return ReportLoad(file, klass, klass.Load(std::filesystem::path(file)));
}

bool LoadClass(const ClassInput& input, CClassFile& klass) {
    if (!input.bytes) return ReportLoad(input.name, klass, false, input.failure);
    return ReportLoad(input.name, klass, klass.LoadFromBytes(*input.bytes, std::filesystem::path(input.name)));
}

}  // namespace vel::classtool
