// The speed of the core on real and on generated classes: parsing class files from bytes and
// writing them back (MB/s of class-file bytes), the dump texts of the generated worst cases, the
// debug-info restoration of large classes and the references search for a heavily used constant.
// The real classes are the JDK's java.base (see jdk_corpus.h); the generated ones are a class with
// 65,535 constant pool slots, a method of 65,535 bytes of code and a class of 10,000 methods.
//
//   core_bench [--benchmark_filter=...]

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "base/text_convert.h"
#include "generated_classes.h"
#include "jdk_corpus.h"
#include "model/class_file.h"
#include "restore/line_numbers.h"
#include "restore/local_variables.h"
#include "text/class_dump.h"
#include "text/references_search.h"

namespace vel {
namespace {

CLogDummy quiet_log;
const std::u16string kFileName = u"Bench.class";

const JdkCorpus& JavaBase() {
    static const auto corpus = JdkCorpus::ForBenchmark("regex:/java.base/.*");
    return *corpus;
}

struct Generated {
    std::vector<GeneratedClass> classes;  // indexed by benchmark argument
    std::uint16_t shared_methodref = 0;   // of the class with many methods, index 2
};

const Generated& GeneratedClasses() {
    static const Generated generated = [] {
        Generated g;
        g.classes.push_back(MaxPoolClass());
        g.classes.push_back(MaxCodeClass());
        g.classes.push_back(ManyMethodsClass(&g.shared_methodref));
        return g;
    }();
    return generated;
}

constexpr int kManyMethods = 2;

void ApplyGeneratedArgs(benchmark::internal::Benchmark* b) {
    b->ArgName("class")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
}

const GeneratedClass& GeneratedFor(benchmark::State& state) {
    const auto& generated = GeneratedClasses().classes[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(generated.name);
    return generated;
}

bool Parse(CClassFile& klass, std::span<const std::uint8_t> bytes) { return klass.LoadFromBytes(bytes, kFileName); }

// ---- parse and write

void BM_Parse_Jdk(benchmark::State& state) {
    const auto* classes = JavaBase().OrSkip(state);
    if (!classes) return;
    for (auto _ : state) {
        for (const auto& source : *classes) {
            CClassFile klass(&quiet_log);
            benchmark::DoNotOptimize(Parse(klass, source.bytes));
        }
    }
    state.SetBytesProcessed(state.iterations() * JavaBase().total_bytes());
    state.counters["classes"] = static_cast<double>(classes->size());
}
BENCHMARK(BM_Parse_Jdk)->Unit(benchmark::kMillisecond);

void BM_Serialize_Jdk(benchmark::State& state) {
    const auto* classes = JavaBase().OrSkip(state);
    if (!classes) return;
    for (auto _ : state) {
        for (const auto& source : *classes) benchmark::DoNotOptimize(source.model->Serialize());
    }
    state.SetBytesProcessed(state.iterations() * JavaBase().total_bytes());
}
BENCHMARK(BM_Serialize_Jdk)->Unit(benchmark::kMillisecond);

// Parse and write every class, as `classtool roundtrip` does in memory; bench/compare.sh sets this
// throughput against the peer's, which is timed by the clock on the wall too.
void BM_RoundTrip_Jdk(benchmark::State& state) {
    const auto* classes = JavaBase().OrSkip(state);
    if (!classes) return;
    for (auto _ : state) {
        for (const auto& source : *classes) {
            CClassFile klass(&quiet_log);
            if (Parse(klass, source.bytes)) benchmark::DoNotOptimize(klass.Serialize());
        }
    }
    state.SetBytesProcessed(state.iterations() * JavaBase().total_bytes());
    state.counters["classes"] = static_cast<double>(classes->size());
}
BENCHMARK(BM_RoundTrip_Jdk)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Parse_Generated(benchmark::State& state) {
    const auto& generated = GeneratedFor(state);
    for (auto _ : state) {
        CClassFile klass(&quiet_log);
        if (!Parse(klass, generated.bytes)) return state.SkipWithError("the generated class does not load");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(generated.bytes.size()));
}
BENCHMARK(BM_Parse_Generated)->Apply(ApplyGeneratedArgs);

void BM_Serialize_Generated(benchmark::State& state) {
    const auto& generated = GeneratedFor(state);
    CClassFile klass(&quiet_log);
    if (!Parse(klass, generated.bytes)) return state.SkipWithError("the generated class does not load");
    for (auto _ : state) {
        auto bytes = klass.Serialize();
        if (!bytes || *bytes != generated.bytes) return state.SkipWithError("the class is not written back as read");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(generated.bytes.size()));
}
BENCHMARK(BM_Serialize_Generated)->Apply(ApplyGeneratedArgs);

// ---- the texts of `classtool dump` on the generated classes (dump_bench has the real ones)

void BM_DumpTexts_Generated(benchmark::State& state) {
    const auto& generated = GeneratedFor(state);
    CClassFile klass(&quiet_log);
    if (!Parse(klass, generated.bytes)) return state.SkipWithError("the generated class does not load");
    std::int64_t lines = 0;
    for (auto _ : state) {
        DumpClassText(klass, [&](std::u16string_view line) {
            benchmark::DoNotOptimize(line.data());
            ++lines;
        });
    }
    state.SetItemsProcessed(lines);  // lines of text a second
}
BENCHMARK(BM_DumpTexts_Generated)->Apply(ApplyGeneratedArgs);

// ---- restoring debug information: the .vel listing with its line numbers, then local variables

void RestoreDebugInfo(benchmark::State& state, std::span<const std::uint8_t> bytes) {
    test::TempDir folder;
    std::u16string vel_path = Utf8ToUtf16((folder.path() / "Bench.vel").string());
    for (auto _ : state) {
        state.PauseTiming();
        auto klass = std::make_unique<CClassFile>(&quiet_log);
        bool loaded = Parse(*klass, bytes);
        state.ResumeTiming();
        if (!loaded) return state.SkipWithError("the class does not load");
        if (RestoreLineNumbers(*klass, vel_path, &quiet_log, &quiet_log) == RestoreResult::kFailed ||
            RestoreLocalVariables(&quiet_log, *klass, &quiet_log) == RestoreResult::kFailed) {
            return state.SkipWithError("restoring failed");
        }
        state.PauseTiming();
        klass.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

void BM_RestoreDebugInfo_JdkLargest(benchmark::State& state) {
    if (!JavaBase().OrSkip(state)) return;
    const JdkClass& largest = JavaBase().largest();
    state.SetLabel(largest.path.substr(largest.path.rfind('/') + 1));
    RestoreDebugInfo(state, largest.bytes);
}
BENCHMARK(BM_RestoreDebugInfo_JdkLargest)->Unit(benchmark::kMillisecond);

void BM_RestoreDebugInfo_Generated(benchmark::State& state) { RestoreDebugInfo(state, GeneratedFor(state).bytes); }
BENCHMARK(BM_RestoreDebugInfo_Generated)->ArgName("class")->Arg(1)->Arg(kManyMethods)->Unit(benchmark::kMillisecond);

// ---- the references search

void FindReferencesTo(benchmark::State& state, const CClassFile& klass, std::uint16_t index) {
    std::size_t found = 0;
    for (auto _ : state) {
        auto references = FindReferences(klass, index);
        if (!references || !references->unsearched.empty()) return state.SkipWithError("the search failed");
        found = references->places.size();
        benchmark::DoNotOptimize(references->places.data());
    }
    state.counters["index"] = index;
    state.counters["references"] = static_cast<double>(found);
}

// The constant of the largest JDK class that the most places use.
std::uint16_t MostUsedConstant(const CClassFile& klass) {
    std::uint16_t best = 0;
    std::size_t most = 0;
    for (std::size_t index = 1; index < klass.Pool().size(); ++index) {
        auto references = FindReferences(klass, static_cast<std::uint16_t>(index));
        if (references && references->places.size() > most) {
            most = references->places.size();
            best = static_cast<std::uint16_t>(index);
        }
    }
    return best;
}

void BM_FindReferences_JdkLargest(benchmark::State& state) {
    if (!JavaBase().OrSkip(state)) return;
    const CClassFile& klass = *JavaBase().largest().model;
    static const std::uint16_t index = MostUsedConstant(klass);
    FindReferencesTo(state, klass, index);
}
BENCHMARK(BM_FindReferences_JdkLargest)->Unit(benchmark::kMicrosecond);

// The Methodref that each of the 10,000 methods calls.
void BM_FindReferences_ManyMethods(benchmark::State& state) {
    CClassFile klass(&quiet_log);
    if (!Parse(klass, GeneratedClasses().classes[kManyMethods].bytes)) {
        return state.SkipWithError("the generated class does not load");
    }
    FindReferencesTo(state, klass, GeneratedClasses().shared_methodref);
}
BENCHMARK(BM_FindReferences_ManyMethods)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vel

BENCHMARK_MAIN();
