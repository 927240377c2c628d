#pragma once
// Bounded big-endian cursor over class-file bytes. Every read is checked against the end of the
// span; after the first read that does not fit, the reader is failed and later reads return zeros,
// so a run of fields can be read and checked once at the end.

#include <cstddef>
#include <cstdint>
#include <span>

namespace vel {

class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes, std::size_t position = 0)
        : bytes_(bytes), position_(position), ok_(position <= bytes.size()) {}

    // True when `count` more bytes can be read from the current position.
    bool Has(std::size_t count) const { return ok_ && count <= bytes_.size() - position_; }

    std::uint8_t U1() {
        if (!Need(1)) return 0;
        return bytes_[position_++];
    }
    std::uint16_t U2() {
        if (!Need(2)) return 0;
        std::uint16_t v = static_cast<std::uint16_t>(bytes_[position_] << 8 | bytes_[position_ + 1]);
        position_ += 2;
        return v;
    }
    std::uint32_t U4() {
        if (!Need(4)) return 0;
        std::uint32_t v = std::uint32_t{bytes_[position_]} << 24 | std::uint32_t{bytes_[position_ + 1]} << 16 |
                          std::uint32_t{bytes_[position_ + 2]} << 8 | std::uint32_t{bytes_[position_ + 3]};
        position_ += 4;
        return v;
    }
    // The next `count` bytes, or an empty span (and a failed reader) when they are not there.
    std::span<const std::uint8_t> Take(std::size_t count) {
        if (!Need(count)) return {};
        auto part = bytes_.subspan(position_, count);
        position_ += count;
        return part;
    }
    bool Skip(std::size_t count) { return !Take(count).empty() || (count == 0 && ok_); }

    // Everything from the current position to the end.
    std::span<const std::uint8_t> Rest() const { return ok_ ? bytes_.subspan(position_) : std::span<const std::uint8_t>{}; }
    std::size_t position() const { return position_; }
    std::size_t remaining() const { return ok_ ? bytes_.size() - position_ : 0; }
    bool ok() const { return ok_; }

private:
    bool Need(std::size_t count) {
        if (!Has(count)) ok_ = false;
        return ok_;
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t position_;
    bool ok_;
};

}  // namespace vel
