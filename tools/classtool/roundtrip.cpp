// Loads each class (a file, or an entry of an archive), writes it back with the code Save uses, and compares the bytes.

#include <cstdio>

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
    ForEachClass(args, [&](ClassInput&& input) {
        const char* file = input.name.c_str();
        FailureCollector log;
        CClassFile klass(&log);
        if (!input.bytes) {
            std::printf("%s: %s\n", file, input.failure.c_str());
            ++failed;
            return;
        }
        const auto& bytes = input.bytes;
        if (!klass.LoadFromBytes(*bytes, std::filesystem::path(input.name))) {
            std::printf("%s: %s\n", file, LoadErrorReason(klass.LastLoadError().value()).c_str());
            ++failed;
            return;
        }
        log.failures.clear();  // attributes kept raw are logged while loading, and are no failure
        auto written = klass.Serialize();
        if (!written) {
            std::printf("%s: cannot be written: %s\n", file, log.failures.c_str());
            ++failed;
        } else if (klass.TrailingByteCount() != 0) {
            // The class may come back whole, but the file does not: Save leaves these bytes out.
            std::printf("%s: %s\n", file, TrailingBytesNote(klass.TrailingByteCount()).c_str());
            ++failed;
        } else if (*written != *bytes) {
            std::printf("%s: bytes differ at offset %zu (size %zu, written %zu)\n", file,
                        FirstDifference(*written, *bytes), bytes->size(), written->size());
            ++failed;
        } else {
            ++passed;
        }
    });
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}

}  // namespace vel::classtool
