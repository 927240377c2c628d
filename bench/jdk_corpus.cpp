/*
 * Both ways of building a corpus fill it through LoadBelow, unless the extraction fails first;
 * afterwards it is only read. Failures to extract or list are kept as text in error_, which OrSkip
 * passes to the benchmark.
 */
#include "jdk_corpus.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "base/text_convert.h"

namespace vel {

namespace fs = std::filesystem;

namespace {

// The models keep their logger for as long as they live.
CLogDummy quiet_log;

}  // namespace

JdkCorpus::JdkCorpus(const fs::path& folder) { LoadBelow(folder); }

std::unique_ptr<JdkCorpus> JdkCorpus::ForBenchmark(const std::string& include) {
    // A variable that is set but empty counts as unset.
    if (const char* folder = std::getenv("VELLMORA_BENCH_CLASSES"); folder && *folder) {
        return std::make_unique<JdkCorpus>(folder);
    }
    // make_unique cannot reach the private default constructor.
    std::unique_ptr<JdkCorpus> corpus(new JdkCorpus());
    const fs::path& folder = corpus->extracted_.emplace().path();
    auto extract = test::ExtractJdkClasses(folder, include);
    if (!extract.skip_reason.empty() || !extract.error.empty()) {
        corpus->error_ = extract.skip_reason + extract.error;
        return corpus;
    }
    corpus->LoadBelow(folder);
    return corpus;
}

void JdkCorpus::LoadBelow(const fs::path& folder) {
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->path().extension() != ".class" || !it->is_regular_file(error)) continue;
        JdkClass klass{it->path().string(), test::ReadBytes(it->path()), std::make_unique<CClassFile>(&quiet_log)};
        if (!klass.model->LoadFromBytes(klass.bytes, Utf8ToUtf16(klass.path))) continue;
        // Must come before the move, which takes the bytes out of klass.
        total_bytes_ += static_cast<std::int64_t>(klass.bytes.size());
        classes_.push_back(std::move(klass));
    }
    if (error) error_ = "cannot list " + folder.string() + ": " + error.message();
    // A listing error is not overwritten. If the walk breaks off midway, the classes loaded so far
    // stay and OrSkip still returns them.
    if (classes_.empty() && error_.empty()) error_ = "no class below " + folder.string() + " could be loaded";
    // Directory order is unspecified, so sorting keeps the order the same between runs.
    std::sort(classes_.begin(), classes_.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
}

const JdkClass& JdkCorpus::largest() const {
    // Among classes of equal size the first by path wins.
    return *std::max_element(classes_.begin(), classes_.end(),
                             [](const auto& a, const auto& b) { return a.bytes.size() < b.bytes.size(); });
}

const std::vector<JdkClass>* JdkCorpus::OrSkip(benchmark::State& state) const {
    if (classes_.empty()) {
        state.SkipWithError(error_.c_str());
        return nullptr;
    }
    return &classes_;
}

}  // namespace vel
