/*
 * Stores each table entry as a plain array of u2 values in one base template, which does the
 * reading, writing and sizing for all of them. The derived classes add only constructors and named
 * accessors for array positions. An entry's layout in the file is therefore the order of its
 * array, and the constructors' value lists and the accessors' subscripts must both follow it. The
 * accessors check nothing: code offsets and pool indexes are stored as given.
 */
#pragma once
// The fixed-size entries of the attribute tables: the exception table of Code, InnerClasses,
// LineNumberTable and LocalVariableTable. Every field is a u2, written in file order.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "model/def_class.h"

namespace vel {

// N u2 fields. Reading needs 2 N bytes.
template <std::size_t N>
class FixedU16Entry : public CDynamicStructWithCP {
public:
    // Goes through the array from front to back, so position 0 comes first in the file.
    bool Write(std::span<std::uint8_t> out) const override {
        return WriteFixed(out, Size(), [&](ByteWriter& w) {
            for (std::uint16_t v : fields_) w.U2(v);
        });
    }
    // Depends on N alone, so it stays the same after a failed read: 8 bytes for four fields, 10
    // for five. Callers have to check the error state separately.
    std::uint32_t Size() const override { return 2 * N; }

protected:
    FixedU16Entry(CLogger* logger, const ConstantPool* pool, const std::array<std::uint16_t, N>& fields)
        : CDynamicStructWithCP(logger, pool), fields_(fields) {}
    // The reader is checked once, after all fields are read, so a short input still passes through
    // the whole loop before the entry is marked as truncated. Bytes beyond the first 2 N are
    // ignored, which lets a caller pass the rest of a table.
    FixedU16Entry(std::span<const std::uint8_t> bytes, const ConstantPool* pool, CLogger* logger)
        : CDynamicStructWithCP(logger, pool) {
        ByteReader reader(bytes);
        for (std::uint16_t& v : fields_) v = reader.U2();
        if (!reader.ok()) SetTruncated(reader);
    }

    // Zeroed at the start, so no field is left undefined before the reading constructor fills it.
    std::array<std::uint16_t, N> fields_{};
};

// The guarded range includes start_pc and excludes end_pc: with 4 and 10, an instruction at 9 is
// covered and one at 10 is not.
class exception_entry final : public FixedU16Entry<4> {
public:
    exception_entry(CLogger* logger, const ConstantPool* pool, std::uint16_t start_pc, std::uint16_t end_pc,
                    std::uint16_t handler_pc, std::uint16_t catch_type)
        : FixedU16Entry(logger, pool, {start_pc, end_pc, handler_pc, catch_type}) {}
    exception_entry(std::span<const std::uint8_t> bytes, const ConstantPool* pool, CLogger* logger)
        : FixedU16Entry(bytes, pool, logger) {}

    std::uint16_t StartPc() const { return fields_[0]; }
    void SetStartPc(std::uint16_t v) { fields_[0] = v; }
    std::uint16_t EndPc() const { return fields_[1]; }
    void SetEndPc(std::uint16_t v) { fields_[1] = v; }
    std::uint16_t HandlerPc() const { return fields_[2]; }
    void SetHandlerPc(std::uint16_t v) { fields_[2] = v; }
    // An index of a Class constant, or 0 for a handler that takes every exception, as finally
    // blocks use.
    std::uint16_t CatchType() const { return fields_[3]; }
    void SetCatchType(std::uint16_t v) { fields_[3] = v; }
};

// The first three fields are constant pool indexes and the last is a set of flag bits. The outer
// class index is 0 when the class is not a member, and the name index is 0 when it is anonymous.
class inner_class final : public FixedU16Entry<4> {
public:
    inner_class(CLogger* logger, const ConstantPool* pool, std::uint16_t inner_class_info_index,
                std::uint16_t outer_class_info_index, std::uint16_t inner_name_index, std::uint16_t access_flags)
        : FixedU16Entry(logger, pool, {inner_class_info_index, outer_class_info_index, inner_name_index, access_flags}) {}
    inner_class(std::span<const std::uint8_t> bytes, const ConstantPool* pool, CLogger* logger)
        : FixedU16Entry(bytes, pool, logger) {}

    std::uint16_t InnerClassInfoIndex() const { return fields_[0]; }
    void SetInnerClassInfoIndex(std::uint16_t v) { fields_[0] = v; }
    std::uint16_t OuterClassInfoIndex() const { return fields_[1]; }
    void SetOuterClassInfoIndex(std::uint16_t v) { fields_[1] = v; }
    std::uint16_t InnerNameIndex() const { return fields_[2]; }
    void SetInnerNameIndex(std::uint16_t v) { fields_[2] = v; }
    std::uint16_t InnerClassAccessFlags() const { return fields_[3]; }
    void SetInnerClassAccessFlags(std::uint16_t v) { fields_[3] = v; }
};

// An entry gives only where a line's code begins, with no end or length, so moving code means
// changing start_pc alone.
class line_number_tab final : public FixedU16Entry<2> {
public:
    line_number_tab(CLogger* logger, const ConstantPool* pool, std::uint16_t start_pc, std::uint16_t line_number)
        : FixedU16Entry(logger, pool, {start_pc, line_number}) {}
    line_number_tab(std::span<const std::uint8_t> bytes, const ConstantPool* pool, CLogger* logger)
        : FixedU16Entry(bytes, pool, logger) {}

    std::uint16_t StartPc() const { return fields_[0]; }
    void SetStartPc(std::uint16_t v) { fields_[0] = v; }
    std::uint16_t LineNumber() const { return fields_[1]; }
};

// The variable is live from start_pc up to, but not including, start_pc + length: with 5 and 3,
// that is offsets 5 to 7.
class local_vars final : public FixedU16Entry<5> {
public:
    // Takes ready pool indexes without checking them, and the variable's slot comes last, as in
    // the file. The constructor from names takes the slot third instead, so arguments cannot be
    // carried over from one to the other.
    local_vars(CLogger* logger, const ConstantPool* pool, std::uint16_t start_pc, std::uint16_t length,
               std::uint16_t name_index, std::uint16_t descriptor_index, std::uint16_t index)
        : FixedU16Entry(logger, pool, {start_pc, length, name_index, descriptor_index, index}) {}
    local_vars(std::span<const std::uint8_t> bytes, const ConstantPool* pool, CLogger* logger)
        : FixedU16Entry(bytes, pool, logger) {}
    // From names: the name and descriptor indexes come from find-or-add Utf8 on `pool`; error when
    // either is 0.
    local_vars(std::uint16_t start_pc, std::uint16_t length, std::uint16_t index, std::optional<std::u16string_view> name,
               std::optional<std::u16string_view> descriptor, ConstantPool& pool, CLogger* logger);

    std::uint16_t StartPc() const { return fields_[0]; }
    void SetStartPc(std::uint16_t v) { fields_[0] = v; }
    std::uint16_t Length() const { return fields_[1]; }
    void SetLength(std::uint16_t v) { fields_[1] = v; }
    std::uint16_t NameIndex() const { return fields_[2]; }
    void SetNameIndex(std::uint16_t v) { fields_[2] = v; }
    std::uint16_t DescriptorIndex() const { return fields_[3]; }
    void SetDescriptorIndex(std::uint16_t v) { fields_[3] = v; }
    // The variable's slot in the frame, not a constant pool index as the two fields before it are.
    std::uint16_t Index() const { return fields_[4]; }
    void SetIndex(std::uint16_t v) { fields_[4] = v; }
    // The descriptor_index field itself, for code that edits it in place.
    std::uint16_t& DescriptorIndexField() { return fields_[3]; }
};

}  // namespace vel
