// Filling a long list of constant pool rows through one reused buffer, the way the constant pool
// list fills its rows: the time per pass, and the allocations per pass once the buffer has room
// for the longest row (the counter "allocations": 0 means no allocation per row and none per
// number, and that the buffer keeps its capacity when a shorter row follows a longer one). This
// program counts every allocation, so it is a program of its own.
//
//   row_buffer_bench [--benchmark_filter=...]

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "pool_builder.h"
#include "text/constant_text.h"

namespace {

std::atomic<std::size_t> g_allocations{0};

}  // namespace

// g++ sees the standard operator new at inlined call sites and calls freeing its memory with free()
// a mismatch; both are the replacements below, which do match.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    ++g_allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace vel {
namespace {

// 24,000 constants of every kind with a row text, of lengths that vary from row to row.
const ConstantPool& ManyConstants() {
    static test::PoolBuilder* builder = [] {
        auto* b = new test::PoolBuilder;
        for (int i = 0; i < 4000; ++i) {
            std::u16string n = u"n" + std::u16string(static_cast<std::size_t>(i % 40), u'x');
            b->Integer(i * 7919);
            b->Long(-static_cast<std::int64_t>(i) << 33);
            b->Float(static_cast<float>(i) / 7.0f);
            b->Double(i * 1e-7);
            b->String(u"string constant " + n);
            b->Ref(kTagMethodref, u"java/lang/Some" + n, u"method" + n, u"(Ljava/lang/String;IJ)V");
        }
        return b;
    }();
    return builder->pool();
}

void BM_ConstantRows_ReusedBuffer(benchmark::State& state) {
    const ConstantPool& pool = ManyConstants();
    std::u16string row;
    std::size_t failed = 0, rows = 0;
    auto fill_all = [&] {
        for (std::size_t i = 1; i < pool.size(); ++i) {
            if (!pool[i]) continue;
            failed += !ConstantRowText(pool, row, i, pool[i].get(), {.with_kind = true, .hex_index = true});
            ++rows;
        }
    };
    fill_all();  // the buffer grows to the longest row
    rows = 0;
    std::size_t before = g_allocations.load();
    for (auto _ : state) {
        fill_all();
        benchmark::DoNotOptimize(row.data());
    }
    state.counters["allocations"] =
        benchmark::Counter(static_cast<double>(g_allocations.load() - before), benchmark::Counter::kAvgIterations);
    state.counters["rows"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kAvgIterations);
    if (failed) state.SkipWithError("a row could not be made");
}
BENCHMARK(BM_ConstantRows_ReusedBuffer)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vel

BENCHMARK_MAIN();
