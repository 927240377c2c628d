#pragma once
// Builds class-file bytes field by field for tests.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vel::test {

struct Bytes {
    std::vector<std::uint8_t> v;

    Bytes& u1(std::uint8_t x) {
        v.push_back(x);
        return *this;
    }
    Bytes& u2(std::uint16_t x) { return u1(x >> 8).u1(x & 0xFF); }
    Bytes& u4(std::uint32_t x) { return u2(x >> 16).u2(x & 0xFFFF); }
    Bytes& raw(const std::vector<std::uint8_t>& bytes) {
        v.insert(v.end(), bytes.begin(), bytes.end());
        return *this;
    }
    Bytes& raw(const Bytes& bytes) { return raw(bytes.v); }
    // A CONSTANT_Utf8 entry.
    Bytes& utf8(std::string_view text) {
        u1(1).u2(static_cast<std::uint16_t>(text.size()));
        v.insert(v.end(), text.begin(), text.end());
        return *this;
    }
    // An attribute: name index, length of `body`, `body`.
    Bytes& attribute(std::uint16_t name_index, const Bytes& body) {
        return u2(name_index).u4(static_cast<std::uint32_t>(body.v.size())).raw(body);
    }
    std::size_t size() const { return v.size(); }
};

// The header of a class file up to and including constant_pool_count.
inline Bytes ClassHeader(std::uint16_t constant_pool_count, std::uint32_t magic = 0xCAFEBABE) {
    Bytes b;
    b.u4(magic).u2(0).u2(52).u2(constant_pool_count);
    return b;
}

// access_flags, this_class, super_class and the interfaces.
inline Bytes ClassBody(const std::vector<std::uint16_t>& interfaces = {}, std::uint16_t this_class = 0,
                       std::uint16_t super_class = 0) {
    Bytes b;
    b.u2(0x21).u2(this_class).u2(super_class).u2(static_cast<std::uint16_t>(interfaces.size()));
    for (auto i : interfaces) b.u2(i);
    return b;
}

}  // namespace vel::test
