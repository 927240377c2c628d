#pragma once
// Drafts for the editors that collect several changes before they are applied as one command:
// copies of the constant pool and of an attribute's table that the editor changes freely, so
// that the class itself changes only when the draft is applied (and not at all when the editor is
// cancelled).

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "model/attribute_bodies.h"
#include "model/attribute_info.h"
#include "model/constant_pool.h"

namespace vel {

// A copy of a constant pool that an editor may add entries to.
class PoolDraft {
public:
    // None when an entry of `pool` cannot be written, and so not copied.
    static std::optional<PoolDraft> Of(const ConstantPool& pool, CLogger* logger);

    ConstantPool& Pool() { return pool_; }
    const ConstantPool& Pool() const { return pool_; }

    // Moves the slots appended to the draft to the end of `pool`, the pool the draft was copied
    // from (grown by nothing since), so that they keep their indexes. False, with nothing moved,
    // when `pool` does not have the size the draft was copied at.
    bool MoveAddedTo(ConstantPool& pool);

private:
    PoolDraft() = default;

    ConstantPool pool_;
    std::size_t copied_size_ = 0;
};

// The bytes that `object` writes; none when it cannot be written.
std::optional<std::vector<std::uint8_t>> WrittenBytes(const CDynamicStruct& object);

// A copy of `attribute` whose name and body point at `pool`; none when it cannot be written or
// read back (its name must be in `pool`).
std::unique_ptr<attribute_info> CopyAttribute(const attribute_info& attribute, const ConstantPool& pool,
                                              CLogger* logger);

// A copy of a table body whose entries point at `pool`; none when the body cannot be written.
template <typename Entry>
std::unique_ptr<CAttrTable<Entry>> CopyTable(const CAttrTable<Entry>& body, const ConstantPool& pool, CLogger* logger) {
    std::optional<std::vector<std::uint8_t>> bytes = WrittenBytes(body);
    if (!bytes) return nullptr;
    auto copy = std::make_unique<CAttrTable<Entry>>(std::span<const std::uint8_t>(*bytes), &pool, logger);
    if (copy->error()) return nullptr;
    return copy;
}

// Gives `body` the entries of `draft`, made anew to point at `pool`; false, with `body` as it was,
// when the draft cannot be written.
template <typename Entry>
bool ReplaceTable(CAttrTable<Entry>& body, const CAttrTable<Entry>& draft, const ConstantPool& pool, CLogger* logger) {
    std::unique_ptr<CAttrTable<Entry>> copy = CopyTable(draft, pool, logger);
    if (!copy) return false;
    body.items() = std::move(copy->items());
    return true;
}

}  // namespace vel
