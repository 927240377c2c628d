#pragma once
// The real classes the benchmarks run on: the running JDK's own classes, extracted from its module
// image with `jimage extract` into a temporary folder when the benchmark starts (nothing extracted
// is kept), or the classes below the folder named by the environment variable
// VELLMORA_BENCH_CLASSES when it is set (bench/compare.sh passes its corpus this way, so that every
// program works on the same files). Only the classes that the model loads are kept (every class
// the JDK's tools make loads; a damaged file would be left out).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "java_build.h"
#include "model/class_file.h"

namespace vel {

struct JdkClass {
    std::string path;
    std::vector<std::uint8_t> bytes;
    std::unique_ptr<CClassFile> model;  // loaded from `bytes`
};

class JdkCorpus {
public:
    // The classes below `folder`.
    explicit JdkCorpus(const std::filesystem::path& folder);
    // The running JDK's classes that match `include` (a `jimage extract --include` pattern, for
    // example "regex:/java.base/.*"), or those below $VELLMORA_BENCH_CLASSES when it is set.
    static std::unique_ptr<JdkCorpus> ForBenchmark(const std::string& include);

    // Sorted by path; empty when nothing could be extracted or loaded (see error()).
    const std::vector<JdkClass>& classes() const { return classes_; }
    const std::string& error() const { return error_; }
    // The sum of the file sizes of classes().
    std::int64_t total_bytes() const { return total_bytes_; }
    // The class with the most bytes; only when classes() is not empty.
    const JdkClass& largest() const;

    // The classes, or null after marking the benchmark skipped with the reason.
    const std::vector<JdkClass>* OrSkip(benchmark::State& state) const;

private:
    JdkCorpus() = default;
    void LoadBelow(const std::filesystem::path& folder);

    std::optional<test::TempDir> extracted_;
    std::vector<JdkClass> classes_;
    std::string error_;
    std::int64_t total_bytes_ = 0;
};

}  // namespace vel
