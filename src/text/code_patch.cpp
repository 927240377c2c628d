#include "text/code_patch.h"

#include <algorithm>

#include "bytecode/instruction_length.h"
#include "bytecode/instruction_walk.h"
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

// The start of the code's instruction that `offset` falls inside; none when an instruction starts
// there or the offset is not inside the code.
std::optional<std::size_t> InstructionAround(std::span<const std::uint8_t> code, std::size_t offset) {
    std::optional<std::size_t> around;
    ForEachCodeStep(code, [&](const CodeStep& step) {
        if (step.offset < offset && offset < step.offset + step.length) around = step.offset;
    });
    return around;
}

// What goes wrong after the first typed instruction: the warning to add to the length text.
std::u16string PatchWarning(std::span<const std::uint8_t> code, std::size_t offset,
                            std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> patched(code.begin(), code.end());
    if (ApplyCodePatch(patched, offset, bytes) != PatchOutcome::kApplied) return {};
    const std::size_t end = offset + bytes.size();
    std::size_t position = offset;
    while (position < end) {
        CodeStep step = DecodeStep(patched, position);
        if (step.fault == DecodeFault::kUndefinedOpcode && position > offset) {
            std::u16string warning = u", byte ";
            AppendDecimal(warning, static_cast<std::int64_t>(position - offset));
            return warning + u" is an undefined opcode";
        }
        // The first instruction's own faults are the status texts' business.
        if (!step.instruction) return {};
        position += step.length;
    }
    // The typed bytes end inside their own last instruction: the status texts say so.
    if (position != end) return {};
    std::u16string warning;
    if (auto around = InstructionAround(code, end)) {
        warning = u", cuts into the instruction at ";
        AppendDecimal(warning, static_cast<std::int64_t>(*around));
        return warning;
    }
    const std::size_t next = offset < code.size() ? offset + DecodeStep(code, offset).length : code.size();
    if (end > next && next < code.size()) {
        warning = u", also overwrites the instruction at ";
        AppendDecimal(warning, static_cast<std::int64_t>(next));
    }
    return warning;
}

}  // namespace

PatchStatus PatchStatusOf(std::span<const std::uint8_t> code, std::size_t offset, std::span<const std::uint8_t> bytes) {
    PatchStatus status = PatchStatusOf(offset, bytes);
    status.length += PatchWarning(code, offset, bytes);
    return status;
}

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
