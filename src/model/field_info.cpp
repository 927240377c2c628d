/*
 * Reads, sizes and writes one field or method record: three u2 values followed by a counted
 * attribute list. A failed read makes Size() return kInvalidSize, which in turn makes Write refuse
 * the object. FindCodeAttribute searches the attributes that were read for a Code body.
 */
#include "model/field_info.h"

#include "model/code_attribute.h"
#include "model/counted_list.h"

namespace vel {

field_info::field_info(std::span<const std::uint8_t> bytes, const ConstantPool* pool, CLogger* logger)
    : CDynamicStructWithCP(logger, pool) {
    ByteReader reader(bytes);
    access_flags_ = reader.U2();
    name_index_ = reader.U2();
    descriptor_index_ = reader.U2();
    // Makes sure that attributes_count is there as well, so 7 bytes of input fail here although
    // the three values could be read.
    if (!reader.Has(2)) {
        SetTruncated(reader);
        return;
    }
    std::size_t position = 6;  // attributes_count follows the three u2 values
    if (auto failure = ReadAttributeList(attributes_, bytes, position, pool, logger)) SetReadError(*failure);
}

std::uint32_t field_info::Size() const {
    if (error()) return kInvalidSize;
    std::uint32_t attributes = CountedListSize(attributes_);
    // Compared before adding, so the sum can neither wrap nor equal kInvalidSize itself. A member
    // without attributes gives 2 + 6 = 8.
    return attributes >= kInvalidSize - 6 ? kInvalidSize : attributes + 6;
}

bool field_info::Write(std::span<std::uint8_t> out) const {
    return WriteFixed(out, Size(), [&](ByteWriter& w) {
        w.U2(access_flags_);
        w.U2(name_index_);
        w.U2(descriptor_index_);
        WriteCountedList(w, attributes_);
    });
}

ReadFailure ReadMemberList(MemberList& list, std::span<const std::uint8_t> bytes, std::size_t& position,
                    const ConstantPool* pool, CLogger* logger) {
    return ReadCountedList(list, bytes, position, logger, [&](std::span<const std::uint8_t> at) {
        // A member that fails to read is still returned, with its error flag set, so that
        // ReadCountedList can take the reason from it and shift the offset to the start of the
        // whole input.
        return std::make_unique<field_info>(at, pool, logger);
    });
}

CAttrCode* FindCodeAttribute(field_info& member) {
    for (auto& attribute : member.Attributes()) {
        if (auto* code = attribute->BodyAs<CAttrCode>()) return code;
    }
    return nullptr;
}

const CAttrCode* FindCodeAttribute(const field_info& member) {
    return FindCodeAttribute(const_cast<field_info&>(member));
}

}  // namespace vel
