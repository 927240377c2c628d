#pragma once
// Constant pool entries: one class per encoding shape, not per tag. A tag byte followed by one
// value (Class, String, Integer, Float, MethodType, Module, Package), by two values (the member
// references, NameAndType, Long, Double, Dynamic, InvokeDynamic; MethodHandle's one-byte kind and
// two-byte index) or by a counted byte string (Utf8).

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/value_structs.h"

namespace vel {

enum ConstantTag : std::uint8_t {
    kTagUtf8 = 1,
    kTagInteger = 3,
    kTagFloat = 4,
    kTagLong = 5,
    kTagDouble = 6,
    kTagClass = 7,
    kTagString = 8,
    kTagFieldref = 9,
    kTagMethodref = 10,
    kTagInterfaceMethodref = 11,
    kTagNameAndType = 12,
    kTagMethodHandle = 15,
    kTagMethodType = 16,
    kTagDynamic = 17,
    kTagInvokeDynamic = 18,
    kTagModule = 19,
    kTagPackage = 20,
};

// The most bytes a Utf8 string can hold: its length is a u2.
inline constexpr std::size_t kMaxUtf8Bytes = 0xFFFF;

struct ConstantTagName {
    std::uint8_t tag;
    const char* structure_name;   // logged when an entry is created
    const char16_t* display_name; // shown in lists, filters and captions
};

// Every tag this program knows, Utf8 first, then 3 to 12, then 15 to 20: the order in which lists
// that offer a choice of entry kinds fill themselves.
extern const std::array<ConstantTagName, 17> kConstantTagNames;

// The names of a known tag; none for an unknown one.
const ConstantTagName* FindConstantTagName(std::uint8_t tag);

class cp_info : public CDynamicStruct {
public:
    std::uint8_t tag() const { return tag_; }

protected:
    cp_info(CLogger* logger, std::uint8_t tag) : CDynamicStruct(logger), tag_(tag) {}

private:
    std::uint8_t tag_;
};

// Class, String, MethodType, Module and Package (u16), Integer and Float (u32).
template <typename T>
class CONSTANT_uX_info final : public cp_info {
public:
    CONSTANT_uX_info(CLogger* logger, std::uint8_t tag, T value) : cp_info(logger, tag), value_(value) {}
    // Reading: `bytes` starts at the tag byte.
    CONSTANT_uX_info(std::span<const std::uint8_t> bytes, CLogger* logger)
        : cp_info(logger, bytes.empty() ? 0 : bytes[0]) {
        ByteReader reader(bytes, 1);
        value_ = detail::ReadBigEndian<T>(reader);
        if (bytes.empty() || !reader.ok()) SetError();
    }

    bool Write(std::span<std::uint8_t> out) const override {
        return WriteFixed(out, Size(), [&](ByteWriter& w) {
            w.U1(tag());
            detail::WriteBigEndian(w, value_);
        });
    }
    std::uint32_t Size() const override { return 1 + sizeof(T); }

    T Value() const { return value_; }
    void SetValue(T value) { value_ = value; }

private:
    T value_{};
};

// Fieldref, Methodref, InterfaceMethodref, NameAndType, Dynamic and InvokeDynamic (u16, u16); Long
// and Double (u32 high half, u32 low half); MethodHandle (u8 reference kind, u16 reference index).
template <typename T1, typename T2>
class CONSTANT_uXuX_info final : public cp_info {
public:
    CONSTANT_uXuX_info(CLogger* logger, std::uint8_t tag, T1 first, T2 second)
        : cp_info(logger, tag), first_(first), second_(second) {}
    CONSTANT_uXuX_info(std::span<const std::uint8_t> bytes, CLogger* logger)
        : cp_info(logger, bytes.empty() ? 0 : bytes[0]) {
        ByteReader reader(bytes, 1);
        first_ = detail::ReadBigEndian<T1>(reader);
        second_ = detail::ReadBigEndian<T2>(reader);
        if (bytes.empty() || !reader.ok()) SetError();
    }

    bool Write(std::span<std::uint8_t> out) const override {
        return WriteFixed(out, Size(), [&](ByteWriter& w) {
            w.U1(tag());
            detail::WriteBigEndian(w, first_);
            detail::WriteBigEndian(w, second_);
        });
    }
    std::uint32_t Size() const override { return 1 + sizeof(T1) + sizeof(T2); }

    T1 First() const { return first_; }
    void SetFirst(T1 value) { first_ = value; }
    T2 Second() const { return second_; }
    void SetSecond(T2 value) { second_ = value; }

private:
    T1 first_{};
    T2 second_{};
};

using CONSTANT_U16_info = CONSTANT_uX_info<unsigned short>;
using CONSTANT_U32_info = CONSTANT_uX_info<unsigned int>;
using CONSTANT_U16U16_info = CONSTANT_uXuX_info<unsigned short, unsigned short>;
using CONSTANT_U32U32_info = CONSTANT_uXuX_info<unsigned int, unsigned int>;
using CONSTANT_U8U16_info = CONSTANT_uXuX_info<unsigned char, unsigned short>;

// Utf8: the string's bytes exactly as in the file, followed by one terminating zero that is never
// written. The model never decodes them; viewers decode with standard UTF-8.
class CONSTANT_Utf8_info final : public cp_info {
public:
    // Reading: `bytes` starts at the tag byte.
    CONSTANT_Utf8_info(std::span<const std::uint8_t> bytes, CLogger* logger);
    // From wide text, stored as modified UTF-8; error when its encoding is longer than
    // kMaxUtf8Bytes.
    CONSTANT_Utf8_info(std::u16string_view text, CLogger* logger);
    // From raw string bytes (without the terminating zero); error when they are more than
    // kMaxUtf8Bytes.
    CONSTANT_Utf8_info(CLogger* logger, std::span<const std::uint8_t> string_bytes);

    bool Write(std::span<std::uint8_t> out) const override;
    std::uint32_t Size() const override { return static_cast<std::uint32_t>(bytes_.size() + 2); }

    // The string's bytes followed by the terminating zero; callers read and replace the string
    // through it and keep the zero at the end.
    std::vector<std::uint8_t>& Bytes() { return bytes_; }
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

    // The string's bytes without the terminating zero.
    std::string_view String() const {
        return {reinterpret_cast<const char*>(bytes_.data()), bytes_.empty() ? 0 : bytes_.size() - 1};
    }
    // The bytes up to the first zero, as zero-terminated text is read (for log lines).
    std::string_view ZeroTerminated() const;
    // The string's code units, decoded from modified UTF-8; each byte that is not part of a valid
    // sequence becomes U+FFFD. For comparing with known names; texts shown to the user come from
    // the text layer, which shows such bytes as they are.
    std::u16string Text() const;

private:
    std::vector<std::uint8_t> bytes_;
};

// The entry factory: builds the entry whose tag is the first byte of `bytes`. None for an unknown
// tag or short input.
std::unique_ptr<cp_info> CreateConstantPoolEntry(std::span<const std::uint8_t> bytes, CLogger* logger);

}  // namespace vel
