// The speed of searching a whole workspace on a large real jar (guava, about 2,000 classes): the
// callers of a method most classes call (Preconditions.checkNotNull), and a text that makes every
// class be parsed. Goal for the callers: at most 1 s on two cores.
//
//   workspace_search_bench [--benchmark_filter=...]

#include <benchmark/benchmark.h>

#include <filesystem>
#include <optional>
#include <thread>

#include "app/workspace_search.h"

namespace vel {
namespace {

void RunSearch(benchmark::State& state, const ClassSearchQuery& query) {
    ArchiveError error;
    std::optional<Archive> archive = Archive::Open("/usr/share/java/guava.jar", &error);
    if (!archive) {
        state.SkipWithError(("cannot open guava.jar: " + error.reason).c_str());
        return;
    }
    std::optional<CompiledClassSearch> search = CompiledClassSearch::Compile(query, nullptr);
    const WorkspaceSearchSource source{*archive, {}};
    std::size_t hits = 0;
    for (auto _ : state) {
        WorkspaceSearchProgress progress;
        hits = SearchWorkspace(source, *search, progress, std::max(1u, std::thread::hardware_concurrency())).hits.size();
    }
    state.counters["hits"] = static_cast<double>(hits);
}

void BM_CallersOfCheckNotNull(benchmark::State& state) {
    RunSearch(state, {.kind = ClassSearchQuery::Kind::kMethod,
                      .owner = u"com/google/common/base/Preconditions",
                      .name = u"checkNotNull",
                      .descriptor = u"(Ljava/lang/Object;)Ljava/lang/Object;"});
}
BENCHMARK(BM_CallersOfCheckNotNull)->Unit(benchmark::kMillisecond);

void BM_TextInEveryClass(benchmark::State& state) {
    RunSearch(state, {.kind = ClassSearchQuery::Kind::kText, .text = u"null"});
}
BENCHMARK(BM_TextInEveryClass)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vel

BENCHMARK_MAIN();
