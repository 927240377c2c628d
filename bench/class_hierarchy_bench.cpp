// The JDK's classes as the verifier's class hierarchy: made from the JDK's files and asked for
// 1,000 classes of java.base, cold (a new hierarchy each time: the module file read, its entries
// indexed, each class's entry inflated and summarised) and warm (the same classes again, from the
// cache); the same from lib/ct.sym; and a class no module has, which opens every module file.
//
//   class_hierarchy_bench [--benchmark_filter=...]

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "verify/archive_classes.h"
#include "verify/jdk_classes.h"

namespace vel {
namespace {

constexpr std::size_t kLookups = 1000;

std::optional<std::filesystem::path> Home() {
    const char* java_home = std::getenv("JAVA_HOME");
    const char* path = std::getenv("PATH");
    return FindJdkHome(java_home ? java_home : "", path ? path : "");
}

// 1,000 class names spread evenly over java.base's entries.
const std::vector<std::string>& ClassNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        ArchiveError error;
        auto home = Home();
        auto archive = home ? Archive::Open(*home / "jmods" / "java.base.jmod", &error) : std::nullopt;
        if (!archive) return all;
        for (const ArchiveEntry& entry : archive->Entries()) {
            std::string_view name = entry.name;
            if (!name.starts_with("classes/") || !name.ends_with(".class") || name.ends_with("module-info.class")) continue;
            all.emplace_back(name.substr(8, name.size() - 8 - 6));
        }
        std::vector<std::string> spread;
        for (std::size_t i = 0; i < kLookups && !all.empty(); ++i) spread.push_back(all[i * all.size() / kLookups]);
        return spread;
    }();
    return names;
}

// Asks for every name; the number found.
std::size_t FindAll(const ClassHierarchy& hierarchy) {
    std::size_t found = 0;
    for (const std::string& name : ClassNames()) found += hierarchy.Find(name).has_value();
    return found;
}

using MakeHierarchy = std::shared_ptr<const ClassHierarchy> (*)(const std::filesystem::path& home);

std::shared_ptr<const ClassHierarchy> FromJmods(const std::filesystem::path& home) { return JdkClasses(home); }
std::shared_ptr<const ClassHierarchy> FromCtSym(const std::filesystem::path& home) {
    return std::make_shared<ArchiveClasses>(home / "lib" / "ct.sym", ClassLayout::kCtSym, JdkRelease(home).value_or(0));
}

bool Ready(benchmark::State& state, const std::optional<std::filesystem::path>& home) {
    if (!home || ClassNames().size() != kLookups) {
        state.SkipWithError("no JDK with jmods/java.base.jmod found from JAVA_HOME or PATH");
        return false;
    }
    return true;
}

void Cold(benchmark::State& state, MakeHierarchy make) {
    const auto home = Home();
    if (!Ready(state, home)) return;
    std::size_t found = 0;
    for (auto _ : state) {
        auto hierarchy = make(*home);
        found = FindAll(*hierarchy);
    }
    state.counters["found"] = static_cast<double>(found);
}

void Warm(benchmark::State& state, MakeHierarchy make) {
    const auto home = Home();
    if (!Ready(state, home)) return;
    auto hierarchy = make(*home);
    std::size_t found = FindAll(*hierarchy);
    for (auto _ : state) found = FindAll(*hierarchy);
    state.counters["found"] = static_cast<double>(found);
    state.counters["per lookup"] = benchmark::Counter(static_cast<double>(kLookups), benchmark::Counter::kIsIterationInvariantRate |
                                                                                          benchmark::Counter::kInvert);
}

void BM_Jmods_Cold(benchmark::State& state) { Cold(state, FromJmods); }
void BM_Jmods_Warm(benchmark::State& state) { Warm(state, FromJmods); }
void BM_CtSym_Cold(benchmark::State& state) { Cold(state, FromCtSym); }
void BM_CtSym_Warm(benchmark::State& state) { Warm(state, FromCtSym); }
BENCHMARK(BM_Jmods_Cold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Jmods_Warm)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CtSym_Cold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CtSym_Warm)->Unit(benchmark::kMicrosecond);

// A class that no module has: every module file is opened and indexed before the answer is none.
void BM_Jmods_ColdMiss(benchmark::State& state) {
    const auto home = Home();
    if (!Ready(state, home)) return;
    for (auto _ : state) benchmark::DoNotOptimize(JdkClasses(*home)->Find("com/example/Missing"));
}
BENCHMARK(BM_Jmods_ColdMiss)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vel

BENCHMARK_MAIN();
