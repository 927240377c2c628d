#pragma once
// The two small generic structures that several tables use: one value, and two values. The
// Exceptions table holds class indexes as uX_dynStruct<unsigned short>; the StackMap verification
// types are uX_dynStruct<unsigned char> (a tag alone) and uXuX_dynStruct<unsigned char,unsigned
// short> (a tag followed by a constant pool index or a code offset).

#include <type_traits>

#include "model/def_class.h"

namespace vel {

namespace detail {

template <typename T>
T ReadBigEndian(ByteReader& reader) {
    if constexpr (sizeof(T) == 1) return static_cast<T>(reader.U1());
    else if constexpr (sizeof(T) == 2) return static_cast<T>(reader.U2());
    else return static_cast<T>(reader.U4());
}

template <typename T>
void WriteBigEndian(ByteWriter& writer, T value) {
    if constexpr (sizeof(T) == 1) writer.U1(static_cast<std::uint8_t>(value));
    else if constexpr (sizeof(T) == 2) writer.U2(static_cast<std::uint16_t>(value));
    else writer.U4(static_cast<std::uint32_t>(value));
}

}  // namespace detail

template <typename T>
class uX_dynStruct : public CDynamicStructWithCP {
    static_assert(std::is_unsigned_v<T> && sizeof(T) <= 4);

public:
    // From a value; never fails.
    uX_dynStruct(CLogger* logger, const ConstantPool* pool, T value)
        : CDynamicStructWithCP(logger, pool), value_(value) {}
    // Reading: needs sizeof(T) bytes.
    uX_dynStruct(std::span<const std::uint8_t> bytes, const ConstantPool* pool, CLogger* logger)
        : CDynamicStructWithCP(logger, pool) {
        ByteReader reader(bytes);
        value_ = detail::ReadBigEndian<T>(reader);
        if (!reader.ok()) SetTruncated(reader);
    }

    bool Write(std::span<std::uint8_t> out) const override {
        return WriteFixed(out, Size(), [&](ByteWriter& w) { WriteFields(w); });
    }
    std::uint32_t Size() const override { return FieldsSize(); }

    T Value() const { return value_; }
    void SetValue(T value) { value_ = value; }

protected:
    // Lets the two-value form extend the encoding.
    virtual void WriteFields(ByteWriter& writer) const { detail::WriteBigEndian(writer, value_); }
    virtual std::uint32_t FieldsSize() const { return sizeof(T); }

private:
    T value_{};
};

template <typename T1, typename T2>
class uXuX_dynStruct : public uX_dynStruct<T1> {
    static_assert(std::is_unsigned_v<T2> && sizeof(T2) <= 4);

public:
    uXuX_dynStruct(CLogger* logger, const ConstantPool* pool, T1 first, T2 second)
        : uX_dynStruct<T1>(logger, pool, first), second_(second) {}
    // Reading: needs sizeof(T1) + sizeof(T2) bytes.
    uXuX_dynStruct(std::span<const std::uint8_t> bytes, const ConstantPool* pool, CLogger* logger)
        : uX_dynStruct<T1>(bytes, pool, logger) {
        ByteReader reader(bytes, sizeof(T1));
        second_ = detail::ReadBigEndian<T2>(reader);
        if (!reader.ok()) this->SetTruncated(reader);
    }

    T2 Second() const { return second_; }
    void SetSecond(T2 value) { second_ = value; }

protected:
    void WriteFields(ByteWriter& writer) const override {
        uX_dynStruct<T1>::WriteFields(writer);
        detail::WriteBigEndian(writer, second_);
    }
    std::uint32_t FieldsSize() const override { return sizeof(T1) + sizeof(T2); }

private:
    T2 second_{};
};

}  // namespace vel
