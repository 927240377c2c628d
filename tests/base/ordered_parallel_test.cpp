#include "base/ordered_parallel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace vel {
namespace {

// Items that finish out of order (later ones are cheaper) are still taken in order, each once, on
// the calling thread; the work runs on as many threads as asked, never more than there are items.
TEST(OrderedParallel, TakesEveryResultOnceInOrder) {
    const struct {
        std::size_t count;
        unsigned threads;
    } cases[] = {{0, 2}, {1, 4}, {3, 8}, {500, 1}, {500, 2}, {500, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " items on " + std::to_string(c.threads) + " threads");
        std::vector<std::size_t> taken;
        std::set<std::thread::id> workers;
        std::mutex mutex;
        const auto caller = std::this_thread::get_id();
        bool taken_elsewhere = false;
        ForEachInParallel(
            c.count, c.threads,
            [&](std::size_t i) {
                {
                    std::lock_guard lock(mutex);
                    workers.insert(std::this_thread::get_id());
                }
                std::string text;
                for (std::size_t k = 0; k < (c.count - i) * 50; ++k) text += static_cast<char>('a' + k % 26);
                return std::make_pair(i, text.size());
            },
            [&](std::size_t i, std::pair<std::size_t, std::size_t> result) {
                taken_elsewhere |= std::this_thread::get_id() != caller;
                EXPECT_EQ(result.first, i);
                EXPECT_EQ(result.second, (c.count - i) * 50);
                taken.push_back(i);
            });
        ASSERT_EQ(taken.size(), c.count);
        for (std::size_t i = 0; i < taken.size(); ++i) EXPECT_EQ(taken[i], i);
        EXPECT_FALSE(taken_elsewhere);
        EXPECT_LE(workers.size(), std::min<std::size_t>(c.threads, c.count));
        EXPECT_FALSE(workers.contains(caller));
    }
}

}  // namespace
}  // namespace vel
