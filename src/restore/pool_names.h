#pragma once
// The Utf8 constants the restoration names its tables and variables with. It names a table in
// every method and a variable in every slot with a handful of distinct texts, and finding a text
// scans the whole pool, which made restoring a class of thousands of methods take seconds: here
// each text is looked up once and its index remembered. The pool only grows while the
// restoration runs, so a remembered index stays right.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "model/attribute_info.h"

namespace vel {

class PoolNames {
public:
    PoolNames(ConstantPool& pool, CLogger* object_logger) : pool_(pool), object_logger_(object_logger) {}

    // FindOrAddUtf8(pool, text): 0 when the text is not there and cannot be added.
    std::uint16_t FindOrAdd(std::u16string_view text);

    // A new attribute of `kind` with an empty `Body`, as AttributeFromKind makes it; null when its
    // name cannot be added.
    template <typename Body>
    std::unique_ptr<attribute_info> EmptyAttribute(AttributeKind kind) {
        std::uint16_t name = FindOrAdd(kAttributeKinds[kind].wide_name);
        if (name == 0) return nullptr;
        return std::make_unique<attribute_info>(object_logger_, &pool_, name,
                                                std::make_unique<Body>(object_logger_, &pool_));
    }

    // How many distinct texts could not be added so far.
    std::size_t NotAdded() const { return not_added_; }

private:
    ConstantPool& pool_;
    CLogger* object_logger_;
    std::unordered_map<std::u16string, std::uint16_t> indexes_;
    std::size_t not_added_ = 0;
};

// How many of the distinct `texts` that the pool does not hold find no free slot in it (a pool
// takes at most 65,535 slots, slot 0 included).
std::size_t NamesWithoutRoom(const ConstantPool& pool, std::span<const std::u16string> texts);

// "The constant pool is full: N names could not be added.\n" (nothing when N is 0).
void LogPoolFull(CLogger* messages, std::size_t not_added);

}  // namespace vel
