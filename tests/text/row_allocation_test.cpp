// Filling a long list of constant pool rows through one buffer allocates nothing once the buffer
// has room for the longest row: no allocation per row and none per number. This program counts
// every allocation of the test binary to check it.

#include <gtest/gtest.h>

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

TEST(ConstantRowAllocations, NoneOncePerRowBufferHasRoom) {
    test::PoolBuilder b;
    for (int i = 0; i < 4000; ++i) {
        std::u16string n = u"n" + std::u16string(static_cast<std::size_t>(i % 40), u'x');
        b.Integer(i * 7919);
        b.Long(-static_cast<std::int64_t>(i) << 33);
        b.Float(static_cast<float>(i) / 7.0f);
        b.Double(i * 1e-7);
        b.String(u"string constant " + n);
        b.Ref(kTagMethodref, u"java/lang/Some" + n, u"method" + n, u"(Ljava/lang/String;IJ)V");
    }
    const ConstantPool& pool = b.pool();
    ASSERT_GT(pool.size(), 40000u);

    std::u16string row;
    auto fill_all = [&] {
        std::size_t failed = 0;
        for (std::size_t i = 1; i < pool.size(); ++i) {
            if (!pool[i]) continue;
            if (!ConstantRowText(pool, row, i, pool[i].get(), {.with_kind = true, .hex_index = true})) ++failed;
        }
        return failed;
    };
    EXPECT_EQ(fill_all(), 0u);  // the buffer grows to the longest row
    std::size_t before = g_allocations.load();
    EXPECT_EQ(fill_all(), 0u);
    EXPECT_EQ(g_allocations.load() - before, 0u);
}

}  // namespace
}  // namespace vel
