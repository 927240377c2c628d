/*
 * Builds a local variable entry from texts, finding or adding its name and descriptor in the
 * constant pool.
 */
#include "model/table_entries.h"

#include "model/constant_pool.h"

namespace vel {

local_vars::local_vars(std::uint16_t start_pc, std::uint16_t length, std::uint16_t index,
                       std::optional<std::u16string_view> name, std::optional<std::u16string_view> descriptor,
                       ConstantPool& pool, CLogger* logger)
    : FixedU16Entry(logger, &pool, {start_pc, length, 0, 0, index}) {
    fields_[2] = FindOrAddUtf8(pool, name, logger);
    fields_[3] = FindOrAddUtf8(pool, descriptor, logger);
    // Index 0 names no constant, so it marks a failed lookup.
    if (fields_[2] == 0 || fields_[3] == 0) SetError();
}

}  // namespace vel
