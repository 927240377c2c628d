#pragma once
// The generic attribute bodies: raw bytes, one u2, two u2 and a counted table of entries.

#include <cstdint>
#include <memory>
#include <vector>

#include "model/counted_list.h"
#include "model/def_class.h"
#include "model/value_structs.h"

namespace vel {

// A body kept verbatim: attributes this program does not parse, and Synthetic and Deprecated
// (which have no bytes).
class CAttrUnknown final : public CDynamicStruct {
public:
    // Copies exactly `bytes`; never sets error (the reader has checked that they are there).
    CAttrUnknown(CLogger* logger, std::span<const std::uint8_t> bytes)
        : CDynamicStruct(logger), bytes_(bytes.begin(), bytes.end()) {}

    bool Write(std::span<std::uint8_t> out) const override {
        return WriteFixed(out, Size(), [&](ByteWriter& w) { w.Bytes(bytes_); });
    }
    std::uint32_t Size() const override {
        return bytes_.size() >= kInvalidSize ? kInvalidSize : static_cast<std::uint32_t>(bytes_.size());
    }

    std::vector<std::uint8_t>& Bytes() { return bytes_; }
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

// ConstantValue, SourceFile and Signature: one constant pool index.
template <typename T>
class CAttrUxTemplate final : public CDynamicStruct {
public:
    CAttrUxTemplate(CLogger* logger, T value) : CDynamicStruct(logger), value_(value) {}
    CAttrUxTemplate(std::span<const std::uint8_t> bytes, CLogger* logger) : CDynamicStruct(logger) {
        ByteReader reader(bytes);
        value_ = detail::ReadBigEndian<T>(reader);
        if (!reader.ok()) SetTruncated(reader);
    }

    bool Write(std::span<std::uint8_t> out) const override {
        return WriteFixed(out, Size(), [&](ByteWriter& w) { detail::WriteBigEndian(w, value_); });
    }
    std::uint32_t Size() const override { return sizeof(T); }

    T Value() const { return value_; }
    void SetValue(T value) { value_ = value; }

private:
    T value_{};
};

// EnclosingMethod: class_index, method_index.
template <typename T1, typename T2>
class CAttrUxUxTemplate final : public CDynamicStruct {
public:
    CAttrUxUxTemplate(CLogger* logger, T1 first, T2 second) : CDynamicStruct(logger), first_(first), second_(second) {}
    CAttrUxUxTemplate(std::span<const std::uint8_t> bytes, CLogger* logger) : CDynamicStruct(logger) {
        ByteReader reader(bytes);
        first_ = detail::ReadBigEndian<T1>(reader);
        second_ = detail::ReadBigEndian<T2>(reader);
        if (!reader.ok()) SetTruncated(reader);
    }

    bool Write(std::span<std::uint8_t> out) const override {
        return WriteFixed(out, Size(), [&](ByteWriter& w) {
            detail::WriteBigEndian(w, first_);
            detail::WriteBigEndian(w, second_);
        });
    }
    std::uint32_t Size() const override { return sizeof(T1) + sizeof(T2); }

    T1 First() const { return first_; }
    void SetFirst(T1 value) { first_ = value; }
    T2 Second() const { return second_; }
    void SetSecond(T2 value) { second_ = value; }

private:
    T1 first_{};
    T2 second_{};
};

using CAttrU16 = CAttrUxTemplate<unsigned short>;
using CAttrU16U16 = CAttrUxUxTemplate<unsigned short, unsigned short>;

// A counted table of entries (Exceptions, InnerClasses, LineNumberTable, LocalVariableTable,
// StackMap). Entry is a model class with a reading constructor (bytes, pool, logger).
template <typename Entry>
class CAttrTable final : public CDynamicStructWithCP {
public:
    using Items = std::vector<std::unique_ptr<Entry>>;

    CAttrTable(CLogger* logger, const ConstantPool* pool) : CDynamicStructWithCP(logger, pool) {}
    // Reading: needs 2 bytes for the count, then the entries.
    CAttrTable(std::span<const std::uint8_t> bytes, const ConstantPool* pool, CLogger* logger)
        : CDynamicStructWithCP(logger, pool) {
        std::size_t position = 0;
        auto failure = ReadCountedList(items_, bytes, position, logger, [&](std::span<const std::uint8_t> at) {
            return std::make_unique<Entry>(at, pool, logger);
        });
        if (failure) SetReadError(*failure);
    }

    bool Write(std::span<std::uint8_t> out) const override {
        return WriteFixed(out, Size(), [&](ByteWriter& w) { WriteCountedList(w, items_); });
    }
    std::uint32_t Size() const override { return error() ? kInvalidSize : CountedListSize(items_); }

    Items& items() { return items_; }
    const Items& items() const { return items_; }

private:
    Items items_;
};

}  // namespace vel
