// Loads each class file, writes it back with the code Save uses, and compares the bytes.

#include <cstdio>
#include <cstring>

#include "base/text_convert.h"
#include "commands.h"
#include "model/class_file.h"
#include "model/file_io.h"

namespace vel::classtool {

namespace {

// Keeps the failure messages of a load, and with `level` kLogTrace notes a constant of a tag the
// model does not know (a trace message).
class FailureCollector final : public CLogger {
public:
    explicit FailureCollector(int level) : CLogger(level) {}

    std::string failures;
    bool unknown_constant = false;

protected:
    void LogV(int level, const char* format, std::va_list values) override {
        if (level == kLogTrace) {
            if (std::strncmp(format, "unknown const pool", 18) == 0) unknown_constant = true;
            return;
        }
        if (std::strncmp(format, "Unsupported attribute", 21) == 0) return;  // kept raw, not a failure
        std::string line = FormatLogMessage(format, values);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        if (!failures.empty()) failures += " / ";
        failures += line;
    }
};

// Whether the class fails to load because of a constant of a tag the model does not know. Asked
// again after a failed load only: tracing every load costs a fifth of the run.
bool HoldsUnknownConstant(std::span<const std::uint8_t> bytes, const std::u16string& name) {
    FailureCollector trace(kLogTrace);
    CClassFile klass(&trace);
    klass.LoadFromBytes(bytes, name);
    return trace.unknown_constant;
}

std::size_t FirstDifference(const std::vector<std::uint8_t>& a, std::span<const std::uint8_t> b) {
    std::size_t n = std::min(a.size(), b.size());
    std::size_t i = 0;
    while (i < n && a[i] == b[i]) ++i;
    return i;
}

}  // namespace

int RunRoundTrip(const std::vector<std::string>& args) {
    bool skip_unsupported = false;
    std::vector<std::string> paths;
    for (const auto& arg : args) {
        if (arg == "--skip-unsupported") skip_unsupported = true;
        else paths.push_back(arg);
    }
    if (paths.empty()) {
        std::fprintf(stderr, "usage: classtool roundtrip [--skip-unsupported] PATH...\n");
        return 2;
    }
    int passed = 0, failed = 0, skipped = 0;
    for (const auto& file : CollectClassFiles(paths)) {
        FailureCollector log(kLogFailure);
        std::u16string name = Utf8ToUtf16(file);
        auto bytes = ReadWholeFile(name, &log);
        CClassFile klass(&log);
        if (!bytes || !klass.LoadFromBytes(*bytes, name)) {
            if (skip_unsupported && bytes && HoldsUnknownConstant(*bytes, name)) {
                ++skipped;
                continue;
            }
            std::printf("%s: %s\n", file.c_str(), log.failures.c_str());
            ++failed;
            continue;
        }
        auto written = klass.Serialize();
        if (!written) {
            std::printf("%s: cannot be written: %s\n", file.c_str(), log.failures.c_str());
            ++failed;
        } else if (*written != *bytes) {
            // Bytes after the class attributes are not kept; everything else must come back.
            std::printf("%s: bytes differ at offset %zu (size %zu, written %zu)\n", file.c_str(),
                        FirstDifference(*written, *bytes), bytes->size(), written->size());
            ++failed;
        } else {
            ++passed;
        }
    }
    if (skip_unsupported) std::printf("%d skipped (constants of tags the model does not know)\n", skipped);
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}

}  // namespace vel::classtool
