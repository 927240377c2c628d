#pragma once
// Patching a method's code in place with the bytes typed for one instruction, and the status the
// patch editor shows while they are typed.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "bytecode/code_relocation.h"

namespace vel {

enum class PatchOutcome {
    kApplied,
    kNothingToApply,  // no bytes, or an offset past the end of the code
    kCodeTooLong,     // the code would pass kMaxCodeLength; it was left as it was
};

// Copies `bytes` over the code from `offset` on, replacing as many bytes as there are; the code
// grows when they reach past its end. Nothing is inserted or removed, and offsets held elsewhere
// (exception table, branch targets, line numbers) are not adjusted.
PatchOutcome ApplyCodePatch(std::vector<std::uint8_t>& code, std::size_t offset, std::span<const std::uint8_t> bytes);

// The patch editor's two status texts for `bytes` standing at `offset` of the code.
struct PatchStatus {
    std::u16string instruction;  // the instruction text without a constant pool, or "error"
    std::u16string length;       // the length in decimal, or why there is none
};

PatchStatus PatchStatusOf(std::size_t offset, std::span<const std::uint8_t> bytes);

// The same for `bytes` typed over `code` at `offset`, the length text followed by what they would
// break once applied: ", byte 1 is an undefined opcode" (an instruction after the first one typed),
// ", cuts into the instruction at 3" (the bytes end inside an instruction of the code, whose rest
// would then decode as other instructions) or ", also overwrites the instruction at 2" (they reach
// past the instruction at `offset` into the next one).
PatchStatus PatchStatusOf(std::span<const std::uint8_t> code, std::size_t offset, std::span<const std::uint8_t> bytes);

// The status of the existing code at `offset` (the patch editor's opening state).
PatchStatus CodeStatusAt(std::span<const std::uint8_t> code, std::size_t offset);

}  // namespace vel
