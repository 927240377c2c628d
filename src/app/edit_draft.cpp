/*
 * Copies class objects by writing them to bytes and building new objects from those bytes, which
 * lets a copy point at another constant pool. A pool draft keeps the copied entries at their old
 * indexes; what an editor appends to it goes to the real pool through MoveAddedTo.
 */
#include "app/edit_draft.h"

#include "model/constant_pool_entry.h"

namespace vel {

std::optional<std::vector<std::uint8_t>> WrittenBytes(const CDynamicStruct& object) {
    const std::uint32_t size = object.Size();
    // The invalid marker must be caught here, before it is taken for a buffer length.
    if (size == kInvalidSize) return std::nullopt;
    std::vector<std::uint8_t> bytes(size);
    if (!object.Write(bytes)) return std::nullopt;
    return bytes;
}

std::unique_ptr<attribute_info> CopyAttribute(const attribute_info& attribute, const ConstantPool& pool,
                                              CLogger* logger) {
    std::optional<std::vector<std::uint8_t>> bytes = WrittenBytes(attribute);
    if (!bytes) return nullptr;
    auto copy = std::make_unique<attribute_info>(std::span<const std::uint8_t>(*bytes), &pool, logger);
    if (copy->error()) return nullptr;
    return copy;
}

std::optional<PoolDraft> PoolDraft::Of(const ConstantPool& pool, CLogger* logger) {
    PoolDraft draft;
    draft.pool_.reserve(pool.size());
    for (const auto& entry : pool) {
        // Slot 0 and the slots after a Long or Double stay empty.
        if (!entry) {
            // Leaving the slot out would shift the index of every later entry.
            draft.pool_.push_back(nullptr);
            continue;
        }
        std::optional<std::vector<std::uint8_t>> bytes = WrittenBytes(*entry);
        if (!bytes) return std::nullopt;
        std::unique_ptr<cp_info> copy = CreateConstantPoolEntry(*bytes, logger);
        if (!copy || copy->error()) return std::nullopt;
        draft.pool_.push_back(std::move(copy));
    }
    draft.copied_size_ = pool.size();
    return draft;
}

bool PoolDraft::MoveAddedTo(ConstantPool& pool) {
    if (pool.size() != copied_size_) return false;
    // A draft copied at 10 slots and grown to 12 moves slots 10 and 11, which land at the same
    // indexes in `pool`.
    for (std::size_t index = copied_size_; index < pool_.size(); ++index) pool.push_back(std::move(pool_[index]));
    pool_.resize(copied_size_);
    return true;
}

}  // namespace vel
