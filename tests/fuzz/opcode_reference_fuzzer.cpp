// The opcode reference file: the 4-byte size, the packed stream and the records.

#include <cstdint>
#include <span>
#include <vector>

#include "bytecode/aplib_unpack.h"
#include "bytecode/opcode_reference.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The bare unpacker, into an output buffer of a size taken from the input.
    if (size >= 2) {
        std::vector<std::uint8_t> out(static_cast<std::size_t>(data[0]) << 4 | data[1]);
        vel::AplibUnpack(std::span(data + 2, size - 2), out);
    }
    vel::OpcodeReference reference;
    reference.LoadFromBytes(std::span(data, size));
    for (int op = 0; op < 256 && !reference.LoadFailed(); ++op) {
        const auto& record = reference.RecordOrNoData(static_cast<std::uint8_t>(op));
        (void)record;
    }
    return 0;
}
