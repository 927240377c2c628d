#include "restore/pool_names.h"

namespace vel {

std::uint16_t PoolNames::FindOrAdd(std::u16string_view text) {
    auto [it, added] = indexes_.try_emplace(std::u16string(text), 0);
    // A text that could not be added stays so: the pool does not shrink, and its encoding fails
    // again.
    if (added) it->second = FindOrAddUtf8(pool_, text, object_logger_);
    return it->second;
}

}  // namespace vel
