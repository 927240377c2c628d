#pragma once
// An attribute of a class, of a member or of a Code attribute: its name index and a body whose
// class follows from the attribute's name (see attribute_kind.h). Also the operations on attribute
// lists that the editors and the debug-info restoration use.

#include <cstdint>
#include <memory>
#include <vector>

#include "model/attribute_kind.h"
#include "model/def_class.h"
#include "model/exact_cast.h"

namespace vel {

class attribute_info;
using AttributeList = std::vector<std::unique_ptr<attribute_info>>;

class attribute_info final : public CDynamicStructWithCP {
public:
    // The attribute factory: reads the attribute at the start of `bytes` (all of them available)
    // and builds the body its name calls for. Error on short input, a name index that does not
    // lead to a Utf8 entry, or a body that fails.
    attribute_info(std::span<const std::uint8_t> bytes, const ConstantPool* pool, CLogger* logger);
    // From parts; never fails.
    attribute_info(CLogger* logger, const ConstantPool* pool, std::uint16_t name_index,
                   std::unique_ptr<CDynamicStruct> body);

    // name index (u2), attribute_length (u4) = the body's Size(), the body.
    bool Write(std::span<std::uint8_t> out) const override;
    std::uint32_t Size() const override;

    std::uint16_t NameIndex() const { return name_index_; }
    void SetNameIndex(std::uint16_t index) { name_index_ = index; }

    CDynamicStruct* Body() { return body_.get(); }
    const CDynamicStruct* Body() const { return body_.get(); }
    void SetBody(std::unique_ptr<CDynamicStruct> body) { body_ = std::move(body); }
    // The body as `T`, or null when it is of another class (for example after its name changed).
    template <typename T>
    T* BodyAs() {
        return ExactCast<T>(body_.get());
    }
    template <typename T>
    const T* BodyAs() const {
        return ExactCast<const T>(body_.get());
    }

    // The kind its name has now.
    AttributeKind Kind() const { return pool() ? KindOfNameIndex(*pool(), name_index_) : kAttrUnknown; }

private:
    std::uint16_t name_index_ = 0;
    std::unique_ptr<CDynamicStruct> body_;
};

// Reads a counted attribute list at `position` (advanced past it). The reason, with the list
// emptied, when fewer than 2 bytes are there for the count or an attribute fails.
ReadFailure ReadAttributeList(AttributeList& list, std::span<const std::uint8_t> bytes, std::size_t& position,
                       const ConstantPool* pool, CLogger* logger);

// A new attribute of `kind` with an empty or zero body; its name is found in the pool or appended
// to it. Null for the kinds that cannot be created (0, 12 to 18, above 19) or when the name cannot
// be added.
std::unique_ptr<attribute_info> AttributeFromKind(int kind, ConstantPool& pool, CLogger* logger);

bool HasAttributeOfKind(const AttributeList& list, const ConstantPool& pool, AttributeKind kind);

// Deletes every attribute of `kind`, keeping the order of the rest.
void RemoveAttributesOfKind(AttributeList& list, const ConstantPool& pool, AttributeKind kind);

}  // namespace vel
