#pragma once
// Bounded big-endian writer into a caller's buffer. A write that does not fit fails the writer and
// writes nothing; later writes do nothing, so a run of fields is checked once at the end.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace vel {

class ByteWriter {
public:
    explicit ByteWriter(std::span<std::uint8_t> out) : out_(out) {}

    void U1(std::uint8_t v) {
        if (Need(1)) out_[position_++] = v;
    }
    void U2(std::uint16_t v) {
        if (!Need(2)) return;
        out_[position_++] = static_cast<std::uint8_t>(v >> 8);
        out_[position_++] = static_cast<std::uint8_t>(v);
    }
    void U4(std::uint32_t v) {
        if (!Need(4)) return;
        for (int shift = 24; shift >= 0; shift -= 8) out_[position_++] = static_cast<std::uint8_t>(v >> shift);
    }
    void Bytes(std::span<const std::uint8_t> bytes) {
        if (!Need(bytes.size()) || bytes.empty()) return;
        std::memcpy(out_.data() + position_, bytes.data(), bytes.size());
        position_ += bytes.size();
    }
    // Room for a nested structure to write itself into; the writer advances past it.
    std::span<std::uint8_t> Reserve(std::size_t count) {
        if (!Need(count)) return {};
        auto part = out_.subspan(position_, count);
        position_ += count;
        return part;
    }
    void Fail() { ok_ = false; }

    std::size_t position() const { return position_; }
    std::size_t remaining() const { return ok_ ? out_.size() - position_ : 0; }
    bool ok() const { return ok_; }

private:
    bool Need(std::size_t count) {
        if (ok_ && count > out_.size() - position_) ok_ = false;
        return ok_;
    }

    std::span<std::uint8_t> out_;
    std::size_t position_ = 0;
    bool ok_ = true;
};

}  // namespace vel
