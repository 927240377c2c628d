#include "bytecode/aplib_unpack.h"

namespace vel {

namespace {

// Gamma numbers are read into 64 bits and stop growing at this bound: any larger offset or length
// is invalid for every possible output anyway, and the cap keeps the arithmetic free of overflow.
constexpr std::uint64_t kGammaCap = std::uint64_t{1} << 40;

class Unpacker {
public:
    Unpacker(std::span<const std::uint8_t> packed, std::span<std::uint8_t> out) : in_(packed), out_(out) {}

    AplibResult Run() {
        // The stream always starts with one plain literal byte.
        Literal();
        bool last_was_match = false;
        while (ok() && !ended_) {
            if (Bit() == 0) {
                Literal();
                last_was_match = false;
            } else if (Bit() == 0) {
                GammaMatch(last_was_match);
                last_was_match = true;
            } else if (Bit() == 0) {
                ShortMatch();
                last_was_match = true;
            } else {
                SingleByte();
                last_was_match = false;
            }
        }
        return {status_, written_};
    }

private:
    bool ok() const { return status_ == AplibStatus::kOk; }
    void Fail(AplibStatus status) {
        if (ok()) status_ = status;
    }

    std::uint8_t Byte() {
        if (!ok()) return 0;
        if (read_ >= in_.size()) {
            Fail(AplibStatus::kSourceExhausted);
            return 0;
        }
        return in_[read_++];
    }

    // Tag bits, most significant first; a new tag byte is taken from the stream when needed.
    unsigned Bit() {
        if (bits_left_ == 0) {
            tag_ = Byte();
            bits_left_ = 8;
        }
        --bits_left_;
        return (tag_ >> bits_left_) & 1u;
    }

    // Interleaved Elias gamma code: a value bit, then a bit that says whether another pair follows.
    std::uint64_t Gamma() {
        std::uint64_t value = 1;
        do {
            unsigned bit = Bit();
            if (value < kGammaCap) value = 2 * value + bit;
        } while (Bit() == 1);
        return value;
    }

    void Put(std::uint8_t byte) {
        if (!ok()) return;
        if (written_ >= out_.size()) {
            Fail(AplibStatus::kDestinationFull);
            return;
        }
        out_[written_++] = byte;
    }

    void Literal() {
        std::uint8_t byte = Byte();
        Put(byte);
    }

    // Copies byte by byte, so that a copy that overlaps its own output repeats a pattern.
    void Copy(std::uint64_t offset, std::uint64_t length) {
        if (!ok()) return;
        if (offset == 0 || offset > written_) return Fail(AplibStatus::kBadOffset);
        if (length > out_.size() - written_) return Fail(AplibStatus::kDestinationFull);
        std::size_t from = written_ - static_cast<std::size_t>(offset);
        for (std::uint64_t i = 0; i < length; ++i) out_[written_++] = out_[from++];
    }

    // Tag 10: a match whose offset and length are gamma coded, or a repeat of the last offset.
    void GammaMatch(bool last_was_match) {
        std::uint64_t high = Gamma();
        if (!last_was_match && high == 2) {
            std::uint64_t length = Gamma();
            if (!has_last_offset_) return Fail(AplibStatus::kBadOffset);
            Copy(last_offset_, length);
            return;
        }
        std::uint64_t offset = ((high - (last_was_match ? 2 : 3)) << 8) + Byte();
        std::uint64_t length = Gamma();
        // Far matches must be longer to pay off and near ones are cheap, so the coded length is
        // shifted by the offset's range.
        if (offset >= 32000) ++length;
        if (offset >= 1280) ++length;
        if (offset < 128) length += 2;
        Copy(offset, length);
        SetLastOffset(offset);
    }

    // Tag 110: one byte holding a 7-bit offset and a length of 2 or 3; offset 0 ends the stream.
    void ShortMatch() {
        std::uint8_t byte = Byte();
        if (!ok()) return;
        std::uint64_t offset = byte >> 1;
        if (offset == 0) {
            ended_ = true;
            return;
        }
        Copy(offset, 2 + (byte & 1u));
        SetLastOffset(offset);
    }

    // Tag 111: one byte from up to 15 positions back, or a zero byte for offset 0.
    void SingleByte() {
        unsigned offset = 0;
        for (int i = 0; i < 4; ++i) offset = offset << 1 | Bit();
        if (offset == 0) {
            Put(0);
        } else {
            Copy(offset, 1);
        }
    }

    void SetLastOffset(std::uint64_t offset) {
        last_offset_ = offset;
        has_last_offset_ = true;
    }

    std::span<const std::uint8_t> in_;
    std::span<std::uint8_t> out_;
    std::size_t read_ = 0;
    std::size_t written_ = 0;
    std::uint8_t tag_ = 0;
    int bits_left_ = 0;
    std::uint64_t last_offset_ = 0;
    bool has_last_offset_ = false;
    bool ended_ = false;
    AplibStatus status_ = AplibStatus::kOk;
};

}  // namespace

AplibResult AplibUnpack(std::span<const std::uint8_t> packed, std::span<std::uint8_t> out) {
    return Unpacker(packed, out).Run();
}

}  // namespace vel
