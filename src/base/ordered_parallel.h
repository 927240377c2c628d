#pragma once
// Work on many independent items spread over the cores, with the results taken in the items'
// order: a command line that restores or checks every class of an archive prints its lines in the
// archive's order, whichever thread finished first.

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace vel {

// The number of threads that keeps every core busy (at least one).
inline unsigned CoreCount() { return std::max(1u, std::thread::hardware_concurrency()); }

// Calls `work(i)` for every i below `count` on up to `threads` threads, and `take(i, result)` on
// the calling thread for i = 0, 1, 2, ... as soon as the result of i is there. `work` must be safe
// to run for different items at the same time; `take` runs on one thread only. Results that are
// done ahead of their turn wait in memory.
template <typename Work, typename Take>
void ForEachInParallel(std::size_t count, unsigned threads, Work&& work, Take&& take) {
    using Result = decltype(work(std::size_t{0}));
    std::vector<std::optional<Result>> results(count);
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::condition_variable ready;
    auto worker = [&] {
        for (std::size_t i = next++; i < count; i = next++) {
            Result result = work(i);
            std::lock_guard lock(mutex);
            results[i].emplace(std::move(result));
            ready.notify_all();
        }
    };
    std::vector<std::jthread> pool;
    const std::size_t wanted = std::min<std::size_t>(std::max(1u, threads), count);
    for (std::size_t t = 0; t < wanted; ++t) pool.emplace_back(worker);
    for (std::size_t i = 0; i < count; ++i) {
        std::unique_lock lock(mutex);
        ready.wait(lock, [&] { return results[i].has_value(); });
        Result result = std::move(*results[i]);
        results[i].reset();
        lock.unlock();
        take(i, std::move(result));
    }
}

}  // namespace vel
