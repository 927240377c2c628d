// Undo and redo on the generated worst cases: one edit taken back and done again (each loads the
// class from the bytes the history keeps), and the memory that a history of 100 edits holds.
//
//   document_bench [--benchmark_filter=...]

#include <benchmark/benchmark.h>

#include <memory>

#include "app/document.h"
#include "base/logger.h"
#include "generated_classes.h"

namespace vel {
namespace {

CLogDummy quiet_log;

const GeneratedClass& Generated(benchmark::State& state) {
    static const GeneratedClass classes[] = {MaxPoolClass(), MaxCodeClass(), ManyMethodsClass()};
    const GeneratedClass& generated = classes[state.range(0)];
    state.SetLabel(generated.name);
    return generated;
}

Document Open(const GeneratedClass& generated) {
    auto file = std::make_unique<CClassFile>(&quiet_log);
    file->LoadFromBytes(generated.bytes, u"Bench.class");
    Document document;
    document.Reset(std::move(file));
    return document;
}

bool FlipFlags(CClassFile& file) {
    file.SetAccessFlags(file.AccessFlags() ^ 0x0010);
    return true;
}

// One undo followed by one redo of a flags edit.
void BM_UndoRedo(benchmark::State& state) {
    Document document = Open(Generated(state));
    document.Apply(u"Change access flags", FlipFlags);
    for (auto _ : state) {
        if (!document.Undo() || !document.Redo()) state.SkipWithError("undo or redo failed");
    }
}
BENCHMARK(BM_UndoRedo)->ArgName("class")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// One edit as a command: the class written before and after it.
void BM_Apply(benchmark::State& state) {
    Document document = Open(Generated(state));
    for (auto _ : state) document.Apply(u"Change access flags", FlipFlags);
}
BENCHMARK(BM_Apply)->ArgName("class")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The bytes a history of 100 edits holds (counter "history_MB").
void BM_HistoryOf100Edits(benchmark::State& state) {
    const GeneratedClass& generated = Generated(state);
    for (auto _ : state) {
        Document document = Open(generated);
        for (int i = 0; i < 100; ++i) document.Apply(u"Change access flags", FlipFlags);
        state.counters["history_MB"] = static_cast<double>(document.HistoryBytes()) / (1 << 20);
    }
}
BENCHMARK(BM_HistoryOf100Edits)->ArgName("class")->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace vel

BENCHMARK_MAIN();
