#include "restore/pool_names.h"

#include <set>

namespace vel {

std::uint16_t PoolNames::FindOrAdd(std::u16string_view text) {
    auto [it, added] = indexes_.try_emplace(std::u16string(text), 0);
    // A text that could not be added stays so: the pool does not shrink, and its encoding fails
    // again.
    if (added) {
        it->second = FindOrAddUtf8(pool_, text, object_logger_);
        if (it->second == 0) ++not_added_;
    }
    return it->second;
}

std::size_t NamesWithoutRoom(const ConstantPool& pool, std::span<const std::u16string> texts) {
    std::set<std::u16string_view> missing;
    for (const auto& text : texts) {
        if (FindUtf8(pool, text) == 0) missing.insert(text);
    }
    std::size_t free = pool.size() < 0xFFFF ? 0xFFFF - pool.size() : 0;
    return missing.size() > free ? missing.size() - free : 0;
}

void LogPoolFull(CLogger* messages, std::size_t not_added) {
    if (!messages || not_added == 0) return;
    messages->Error("The constant pool is full: %zu %s could not be added.\n", not_added,
                  not_added == 1 ? "name" : "names");
}

}  // namespace vel
