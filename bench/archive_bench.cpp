// The speed of the archive layer on a large real jar (guava, about 2,000 classes): opening it and
// listing its entries (what a workspace needs before it shows its tree), reading every class entry
// (inflated and checked), and writing it back with one class changed.
//
//   archive_bench [--benchmark_filter=...]

#include <benchmark/benchmark.h>

#include <filesystem>
#include <optional>

#include "archive/archive.h"

namespace vel {
namespace {

const std::filesystem::path kGuava = "/usr/share/java/guava.jar";

// guava.jar opened, or none with the benchmark marked as failed.
std::optional<Archive> OpenGuava(benchmark::State& state) {
    ArchiveError error;
    auto archive = Archive::Open(kGuava, &error);
    if (!archive) state.SkipWithError(("cannot open guava.jar: " + error.reason).c_str());
    return archive;
}

void BM_OpenAndList(benchmark::State& state) {
    std::size_t classes = 0;
    for (auto _ : state) {
        auto archive = OpenGuava(state);
        if (!archive) return;
        classes = 0;
        for (const ArchiveEntry& entry : archive->Entries()) classes += entry.name.ends_with(".class");
        benchmark::DoNotOptimize(classes);
    }
    state.counters["classes"] = static_cast<double>(classes);
}
BENCHMARK(BM_OpenAndList)->Unit(benchmark::kMillisecond);

void BM_ReadEveryClass(benchmark::State& state) {
    auto opened = OpenGuava(state);
    if (!opened) return;
    const Archive& archive = *opened;
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (std::size_t i = 0; i < archive.Entries().size(); ++i) {
            if (!archive.Entries()[i].name.ends_with(".class")) continue;
            ArchiveError error;
            auto contents = archive.Read(i, &error);
            if (!contents) {
                state.SkipWithError(error.reason.c_str());
                return;
            }
            bytes += contents->size();
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes * state.iterations()));
}
BENCHMARK(BM_ReadEveryClass)->Unit(benchmark::kMillisecond);

void BM_SaveWithOneClassChanged(benchmark::State& state) {
    auto opened = OpenGuava(state);
    if (!opened) return;
    const Archive& archive = *opened;
    ArchiveChanges changes;
    for (std::size_t i = archive.Entries().size() / 2; i < archive.Entries().size(); ++i) {
        ArchiveError error;
        if (!archive.Entries()[i].name.ends_with(".class")) continue;
        if (auto contents = archive.Read(i, &error)) changes.contents[i] = *contents;
        break;
    }
    std::filesystem::path target = std::filesystem::temp_directory_path() / "archive_bench_saved.jar";
    for (auto _ : state) {
        ArchiveError error;
        if (!WriteArchive(archive, changes, target, &error)) {
            state.SkipWithError(error.reason.c_str());
            break;
        }
    }
    std::filesystem::remove(target);
}
BENCHMARK(BM_SaveWithOneClassChanged)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vel

BENCHMARK_MAIN();
