#include "bytecode/instruction_length.h"

#include <limits>

#include "base/byte_reader.h"
#include "bytecode/opcode_table.h"

namespace vel {

namespace {

constexpr InstructionSize kCutOff{0, DecodeFault::kLengthCutOff};
constexpr InstructionSize kInvalid{0, DecodeFault::kInvalidOperands};

// tableswitch and lookupswitch: opcode, padding, then s4 fields. The switch's length is computed in
// 64 bits, so that no table size overflows; a length beyond the largest int is invalid.
InstructionSize SwitchLength(std::int64_t length) {
    if (length > std::numeric_limits<int>::max()) return kInvalid;
    return {static_cast<std::size_t>(length)};
}

// The s4 value `field` places after the padding of the switch at `position`; the caller has
// checked that it is inside the code.
std::int32_t SwitchField(std::span<const std::uint8_t> code, std::size_t position, std::size_t field) {
    ByteReader reader(code, position + 1 + SwitchPadding(position) + 4 * field);
    return static_cast<std::int32_t>(reader.U4());
}

InstructionSize TableSwitchLength(std::span<const std::uint8_t> code, std::size_t position) {
    std::size_t pad = SwitchPadding(position);
    // default, low, high
    if (code.size() - position < pad + 13) return kCutOff;
    std::int64_t low = SwitchField(code, position, 1);
    std::int64_t high = SwitchField(code, position, 2);
    if (high < low) return kInvalid;
    return SwitchLength(static_cast<std::int64_t>(pad) + 17 + 4 * (high - low));
}

InstructionSize LookupSwitchLength(std::span<const std::uint8_t> code, std::size_t position) {
    std::size_t pad = SwitchPadding(position);
    // default, npairs
    if (code.size() - position < pad + 9) return kCutOff;
    std::int64_t pairs = SwitchField(code, position, 1);
    if (pairs < 0) return kInvalid;
    return SwitchLength(static_cast<std::int64_t>(pad) + 9 + 8 * pairs);
}

InstructionSize WideLength(std::span<const std::uint8_t> code, std::size_t position) {
    if (code.size() - position < 2) return kCutOff;
    std::uint8_t widened = code[position + 1];
    if (!CanBeWidened(widened)) return kInvalid;
    // wide, opcode, u2 index (and s2 constant for iinc)
    return {widened == kOpIinc ? 6u : 4u};
}

}  // namespace

bool CanBeWidened(std::uint8_t opcode) { return (OpcodeRow(opcode).operand_kinds & kOperandLocal8) != 0; }

InstructionSize InstructionLength(std::span<const std::uint8_t> code, std::size_t position) {
    if (position >= code.size()) return kCutOff;
    std::uint8_t opcode = code[position];
    int length = OpcodeRow(opcode).length;
    if (length == kLengthUndefined) return {0, DecodeFault::kUndefinedOpcode};
    if (length != kLengthComputed) return {static_cast<std::size_t>(length)};
    switch (opcode) {
        case kOpTableSwitch: return TableSwitchLength(code, position);
        case kOpLookupSwitch: return LookupSwitchLength(code, position);
        case kOpWide: return WideLength(code, position);
        default: return kInvalid;  // a computed length this routine does not know
    }
}

}  // namespace vel
