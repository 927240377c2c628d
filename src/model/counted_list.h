#pragma once
// Counted lists: a big-endian u2 count followed by the elements. Members, attributes and the
// entries of every attribute table are read and written with these two helpers.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "model/def_class.h"

namespace vel {

// Reads a counted list at `position` inside `bytes` (all of `bytes` counts as available) with
// `create(span from the element's start to the end)` -> unique_ptr<T> (null or error on failure).
// The position advances by each element's Size(). On failure the list is emptied, "Cannot create
// object %d from %d\n" is logged (for an element) and the reason returned, its offset counted from
// the start of `bytes`.
template <typename T, typename Create>
ReadFailure ReadCountedList(std::vector<std::unique_ptr<T>>& list, std::span<const std::uint8_t> bytes,
                     std::size_t& position, CLogger* logger, Create create) {
    ByteReader reader(bytes, position);
    std::uint16_t count = reader.U2();
    if (!reader.ok()) return LoadError{LoadErrorKind::kTruncated, position};
    position += 2;
    list.reserve(list.size() + count);
    for (std::uint16_t i = 0; i < count; ++i) {
        std::unique_ptr<T> element = position <= bytes.size() ? create(bytes.subspan(position)) : nullptr;
        std::uint32_t size = element && !element->error() ? element->Size() : kInvalidSize;
        if (size == kInvalidSize || size > bytes.size() - position) {
            list.clear();
            if (logger) logger->Log(kLogFailure, "Cannot create object %d from %d\n", i, count);
            const LoadError* reason = element ? element->ReadError() : nullptr;
            return reason ? reason->ShiftedBy(position) : LoadError{LoadErrorKind::kTruncated, position};
        }
        list.push_back(std::move(element));
        position += size;
    }
    return std::nullopt;
}

// 2 plus the sizes of the elements; kInvalidSize when an element is invalid or the total does not
// fit 32 bits.
template <typename T>
std::uint32_t CountedListSize(const std::vector<std::unique_ptr<T>>& list) {
    std::uint64_t total = 2;
    for (const auto& element : list) {
        std::uint32_t size = element->Size();
        if (size == kInvalidSize) return kInvalidSize;
        total += size;
    }
    return total >= kInvalidSize ? kInvalidSize : static_cast<std::uint32_t>(total);
}

// Writes the count and then each element; fails the writer when the list holds more than 65,535
// elements (the count would not fit) or an element fails.
template <typename T>
void WriteCountedList(ByteWriter& writer, const std::vector<std::unique_ptr<T>>& list) {
    if (list.size() > 0xFFFF) {
        writer.Fail();
        return;
    }
    writer.U2(static_cast<std::uint16_t>(list.size()));
    for (const auto& element : list) WriteObject(writer, *element);
}

}  // namespace vel
