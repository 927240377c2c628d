// The speed of the verifier and of frame computation: every method of the JDK's java.base
// verified (goal: at most 2 s on one core), and the StackMapTable of a method of 65,535 bytes of
// code computed (goal: at most 50 ms). The class hierarchy is the corpus's own classes, read
// before the clock starts, as a class path that has them in memory would give them.
//
//   verify_bench [--benchmark_filter=...]

#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "generated_classes.h"
#include "jdk_corpus.h"
#include "verify/class_summary.h"
#include "verify/class_verifier.h"
#include "verify/frame_computation.h"

namespace vel {
namespace {

CLogDummy quiet_log;

class SummaryMap : public ClassHierarchy {
public:
    void Add(const CClassFile& klass) {
        if (auto summary = SummaryOf(klass)) summaries_.emplace(summary->name, *summary);
    }
    std::optional<ClassSummary> Find(std::string_view name) const override {
        auto found = summaries_.find(name);
        if (found == summaries_.end()) return std::nullopt;
        return found->second;
    }

private:
    std::map<std::string, ClassSummary, std::less<>> summaries_;
};

const JdkCorpus& JavaBase() {
    static const auto corpus = JdkCorpus::ForBenchmark("regex:/java.base/.*");
    return *corpus;
}

void BM_VerifyJavaBase(benchmark::State& state) {
    const auto* classes = JavaBase().OrSkip(state);
    if (!classes) return;
    SummaryMap hierarchy;
    for (const JdkClass& klass : *classes) hierarchy.Add(*klass.model);
    std::size_t methods = 0, refused = 0, unknown = 0;
    for (auto _ : state) {
        methods = refused = unknown = 0;
        for (const JdkClass& klass : *classes) {
            for (const MethodVerdict& verdict : VerifyClass(*klass.model, hierarchy)) {
                ++methods;
                refused += verdict.verdict == Verdict::kRefused;
                unknown += verdict.verdict == Verdict::kUnknown;
            }
        }
    }
    state.counters["classes"] = static_cast<double>(classes->size());
    state.counters["methods"] = static_cast<double>(methods);
    state.counters["refused"] = static_cast<double>(refused);
    state.counters["unknown"] = static_cast<double>(unknown);
}
BENCHMARK(BM_VerifyJavaBase)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RecomputeFrames_MaxCode(benchmark::State& state) {
    const GeneratedClass generated = MaxCodeClass();
    CClassFile klass(&quiet_log);
    if (!klass.LoadFromBytes(generated.bytes, "MaxCode.class")) {
        state.SkipWithError("the generated class does not load");
        return;
    }
    const auto* classes = JavaBase().OrSkip(state);
    if (!classes) return;
    SummaryMap hierarchy;
    for (const JdkClass& jdk_class : *classes) hierarchy.Add(*jdk_class.model);
    hierarchy.Add(klass);
    for (auto _ : state) {
        FrameComputation computed = RecomputeFrames(klass, 0, hierarchy);
        if (!computed.ok) {
            state.SkipWithError(computed.error.c_str());
            return;
        }
    }
    state.SetLabel(generated.name);
}
BENCHMARK(BM_RecomputeFrames_MaxCode)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vel

BENCHMARK_MAIN();
