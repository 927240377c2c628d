#include "text/code_patch.h"

#include <algorithm>

#include "bytecode/instruction_length.h"
#include "text/instruction_text.h"
#include "text/number_format.h"

namespace vel {

PatchOutcome ApplyCodePatch(std::vector<std::uint8_t>& code, std::size_t offset, std::span<const std::uint8_t> bytes) {
    if (bytes.empty() || offset > code.size()) return PatchOutcome::kNothingToApply;
    const std::size_t end = offset + bytes.size();  // both below the size of any real buffer
    if (end > kMaxCodeLength) return PatchOutcome::kCodeTooLong;
    if (end > code.size()) code.resize(end);
    std::copy(bytes.begin(), bytes.end(), code.begin() + static_cast<std::ptrdiff_t>(offset));
    return PatchOutcome::kApplied;
}

namespace {

std::u16string LengthText(std::span<const std::uint8_t> code, std::size_t offset) {
    InstructionSize size = InstructionLength(code, offset);
    switch (size.fault) {
        case DecodeFault::kNone: {
            std::u16string text;
            AppendDecimal(text, static_cast<std::int64_t>(size.length));
            return text;
        }
        case DecodeFault::kUndefinedOpcode: return u"undefined opcode";
        case DecodeFault::kInvalidOperands: return u"error";
        case DecodeFault::kLengthCutOff:
        case DecodeFault::kRunsPastEnd: break;
    }
    return u"buffer to small";
}

}  // namespace

PatchStatus CodeStatusAt(std::span<const std::uint8_t> code, std::size_t offset) {
    return PatchStatus{InstructionText(code, offset, nullptr).value_or(u"error"), LengthText(code, offset)};
}

PatchStatus PatchStatusOf(std::size_t offset, std::span<const std::uint8_t> bytes) {
    // The bytes stand at their real offset: a switch's padding depends on it.
    std::vector<std::uint8_t> buffer(offset + bytes.size());
    std::copy(bytes.begin(), bytes.end(), buffer.begin() + static_cast<std::ptrdiff_t>(offset));
    return CodeStatusAt(buffer, offset);
}

}  // namespace vel
