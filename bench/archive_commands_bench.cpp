// The whole-archive commands on guava.jar (2,040 classes, /usr/share/java): what `classtool
// roundtrip guava.jar` does (open, read and inflate every class entry, parse it, write it back,
// compare), and what `vellmora /rdi guava.jar` does (restore every class on N threads, write the
// listings and the jar back), on a fresh copy of the jar each time.
//
//   archive_commands_bench [--benchmark_filter=...]

#include <benchmark/benchmark.h>

#include <filesystem>

#include "archive/archive.h"
#include "java_build.h"
#include "model/class_file.h"
#include "restore/restore_archive.h"

namespace vel {
namespace {

namespace fs = std::filesystem;

const fs::path kGuava = "/usr/share/java/guava.jar";

bool IsClassEntry(const ArchiveEntry& entry) { return !entry.directory && entry.name.ends_with(".class"); }

void BM_RoundTrip_GuavaJar(benchmark::State& state) {
    std::size_t classes = 0;
    for (auto _ : state) {
        ArchiveError error;
        auto archive = Archive::Open(kGuava, &error);
        if (!archive) return state.SkipWithError(error.reason.c_str());
        classes = 0;
        for (std::size_t i = 0; i < archive->Entries().size(); ++i) {
            if (!IsClassEntry(archive->Entries()[i])) continue;
            auto bytes = archive->Read(i, &error);
            CLogDummy quiet;
            CClassFile klass(&quiet);
            if (!bytes || !klass.LoadFromBytes(*bytes, "Bench.class")) return state.SkipWithError("a class does not load");
            auto written = klass.Serialize();
            if (!written || *written != *bytes) return state.SkipWithError("a class does not come back");
            ++classes;
        }
    }
    state.counters["classes"] = static_cast<double>(classes);
}
BENCHMARK(BM_RoundTrip_GuavaJar)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RestoreArchive_GuavaJar(benchmark::State& state) {
    test::TempDir temp;
    const fs::path jar = temp.path() / "guava.jar";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(temp.path() / "guava.vel");
        fs::copy_file(kGuava, jar, fs::copy_options::overwrite_existing);
        state.ResumeTiming();
        ArchiveError error;
        auto archive = Archive::Open(jar, &error);
        if (!archive) return state.SkipWithError(error.reason.c_str());
        CLogMemory log;
        if (RestoreArchive(*archive, jar.string(), log, static_cast<unsigned>(state.range(0))) != 0) {
            return state.SkipWithError("not every class was restored");
        }
    }
}
BENCHMARK(BM_RestoreArchive_GuavaJar)->ArgName("threads")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vel

BENCHMARK_MAIN();
