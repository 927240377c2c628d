// Loads each class file, writes it back with the code Save uses, and compares the bytes.

#include <cstdio>

#include "base/file_io.h"
#include "base/text_convert.h"
#include "commands.h"
#include "model/class_file.h"

namespace vel::classtool {

namespace {

// Keeps the failure messages of writing a class, on one line.
class FailureCollector final : public CLogger {
public:
    FailureCollector() : CLogger(kLogFailure) {}

    std::string failures;

protected:
    void LogV(int, const char* format, std::va_list values) override {
        std::string line = FormatLogMessage(format, values);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        if (!failures.empty()) failures += " / ";
        failures += line;
    }
};

std::size_t FirstDifference(const std::vector<std::uint8_t>& a, std::span<const std::uint8_t> b) {
    std::size_t n = std::min(a.size(), b.size());
    std::size_t i = 0;
    while (i < n && a[i] == b[i]) ++i;
    return i;
}

}  // namespace

int RunRoundTrip(const std::vector<std::string>& args) {
    if (args.empty()) {
        std::fprintf(stderr, "usage: classtool roundtrip PATH...\n");
        return 2;
    }
    int passed = 0, failed = 0;
    for (const auto& file : CollectClassFiles(args)) {
        const std::filesystem::path name(file);
        FileReadFailure read_failure;
        auto bytes = ReadWholeFile(name, nullptr, &read_failure);
        FailureCollector log;
        CClassFile klass(&log);
        if (!bytes || !klass.LoadFromBytes(*bytes, name)) {
            LoadError reason = bytes ? klass.LastLoadError().value() : LoadErrorOf(read_failure);
            std::printf("%s: %s\n", file.c_str(), LoadErrorReason(reason).c_str());
            ++failed;
            continue;
        }
        log.failures.clear();  // attributes kept raw are logged while loading, and are no failure
        auto written = klass.Serialize();
        if (!written) {
            std::printf("%s: cannot be written: %s\n", file.c_str(), log.failures.c_str());
            ++failed;
        } else if (klass.TrailingByteCount() != 0) {
            // The class may come back whole, but the file does not: Save leaves these bytes out.
            std::printf("%s: %s\n", file.c_str(), TrailingBytesNote(klass.TrailingByteCount()).c_str());
            ++failed;
        } else if (*written != *bytes) {
            std::printf("%s: bytes differ at offset %zu (size %zu, written %zu)\n", file.c_str(),
                        FirstDifference(*written, *bytes), bytes->size(), written->size());
            ++failed;
        } else {
            ++passed;
        }
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}

}  // namespace vel::classtool
