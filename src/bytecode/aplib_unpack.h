#pragma once
// Bounded unpacker for the aPLib compression format, used for the opcode reference data file.
// Every read of the packed stream and every write and back-reference in the output is checked, so
// a damaged stream gives an error and never touches memory outside the two buffers.

#include <cstddef>
#include <cstdint>
#include <span>

namespace vel {

enum class AplibStatus {
    kOk,
    kSourceExhausted,    // the stream ended before its end code
    kDestinationFull,    // the stream produces more bytes than the output can hold
    kBadOffset,          // a back-reference of zero, before the start of the output, or a repeated
                         // offset when no offset has been set yet
};

struct AplibResult {
    AplibStatus status = AplibStatus::kOk;
    std::size_t written = 0;  // bytes written to the output (up to the error, on failure)
};

// Unpacks the stream `packed` into `out`, which must be large enough for the whole result.
AplibResult AplibUnpack(std::span<const std::uint8_t> packed, std::span<std::uint8_t> out);

}  // namespace vel
