#pragma once
// A field or a method (both share the same encoding): access_flags, name_index, descriptor_index
// and the member's attributes.

#include <cstdint>
#include <memory>
#include <vector>

#include "model/attribute_info.h"

namespace vel {

class field_info final : public CDynamicStructWithCP {
public:
    field_info(CLogger* logger, const ConstantPool* pool, std::uint16_t access_flags, std::uint16_t name_index,
               std::uint16_t descriptor_index)
        : CDynamicStructWithCP(logger, pool),
          access_flags_(access_flags),
          name_index_(name_index),
          descriptor_index_(descriptor_index) {}
    // Reading: needs 8 bytes (three u2 and attributes_count), then the attributes.
    field_info(std::span<const std::uint8_t> bytes, const ConstantPool* pool, CLogger* logger);

    bool Write(std::span<std::uint8_t> out) const override;
    std::uint32_t Size() const override;

    std::uint16_t AccessFlags() const { return access_flags_; }
    void SetAccessFlags(std::uint16_t v) { access_flags_ = v; }
    std::uint16_t NameIndex() const { return name_index_; }
    void SetNameIndex(std::uint16_t v) { name_index_ = v; }
    std::uint16_t DescriptorIndex() const { return descriptor_index_; }
    void SetDescriptorIndex(std::uint16_t v) { descriptor_index_ = v; }
    AttributeList& Attributes() { return attributes_; }
    const AttributeList& Attributes() const { return attributes_; }

private:
    std::uint16_t access_flags_ = 0;
    std::uint16_t name_index_ = 0;
    std::uint16_t descriptor_index_ = 0;
    AttributeList attributes_;
};

using MemberList = std::vector<std::unique_ptr<field_info>>;

class CAttrCode;
// The body of the member's first attribute whose body is a Code body; null when there is none.
CAttrCode* FindCodeAttribute(field_info& member);
const CAttrCode* FindCodeAttribute(const field_info& member);

// Reads a counted list of fields or methods at `position` (advanced past it).
ReadFailure ReadMemberList(MemberList& list, std::span<const std::uint8_t> bytes, std::size_t& position,
                    const ConstantPool* pool, CLogger* logger);

}  // namespace vel
