#pragma once
// Helpers for the tests of the packed-stream format: a writer that lays out a stream bit by bit
// from the format's rules, and buffers that end right before an inaccessible page so that any read
// or write past their end stops the test program.

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

namespace vel::test {

// Tag bits are gathered most significant first into tag bytes. A tag byte sits in the stream at the
// point where the unpacker fetches it: when it needs a bit and the previous tag byte is used up.
// Data bytes follow in the order in which they are read.
class StreamBuilder {
public:
    StreamBuilder& Byte(std::uint8_t byte) {
        bytes_.push_back(byte);
        return *this;
    }
    // Tag bits written as text, for example "110".
    StreamBuilder& Bits(std::string_view bits) {
        for (char bit : bits) {
            if (bits_left_ == 0) {
                tag_ = bytes_.size();
                bytes_.push_back(0);
                bits_left_ = 8;
            }
            --bits_left_;
            if (bit == '1') bytes_[tag_] |= static_cast<std::uint8_t>(1u << bits_left_);
        }
        return *this;
    }
    // A gamma number (v >= 2): for each bit below the leading 1, the bit and then 1 if another pair
    // follows, 0 after the last.
    StreamBuilder& Gamma(std::uint64_t v) {
        int top = 63;
        while (!(v >> top & 1)) --top;
        for (int i = top - 1; i >= 0; --i) {
            Bits((v >> i & 1) ? "1" : "0");
            Bits(i > 0 ? "1" : "0");
        }
        return *this;
    }

    StreamBuilder& Literal(std::uint8_t byte) { return Bits("0").Byte(byte); }
    StreamBuilder& End() { return Bits("110").Byte(0); }

    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t tag_ = 0;
    int bits_left_ = 0;
};

// `size` bytes that end exactly where an inaccessible page begins.
class GuardedBuffer {
public:
    explicit GuardedBuffer(std::size_t size) : size_(size) {
        std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        usable_ = (size + page - 1) / page * page;
        mapping_ = mmap(nullptr, usable_ + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapping_ == MAP_FAILED) std::abort();
        mprotect(static_cast<std::uint8_t*>(mapping_) + usable_, page, PROT_NONE);
        total_ = usable_ + page;
    }
    GuardedBuffer(std::span<const std::uint8_t> contents) : GuardedBuffer(contents.size()) {
        std::copy(contents.begin(), contents.end(), span().begin());
    }
    ~GuardedBuffer() { munmap(mapping_, total_); }
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;

    std::span<std::uint8_t> span() { return {static_cast<std::uint8_t*>(mapping_) + usable_ - size_, size_}; }

private:
    std::size_t size_;
    std::size_t usable_ = 0;
    std::size_t total_ = 0;
    void* mapping_ = nullptr;
};

}  // namespace vel::test
