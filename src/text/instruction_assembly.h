#pragma once
// Instructions typed as text, one a line, in the forms the code listing shows them
// (text/instruction_text.h), read back into bytes for a place in a method's code. Besides the
// listing's forms it reads what a person types: member references in internal form
// ("java/io/PrintStream.println(Ljava/lang/String;)V", "java/lang/System.out Ljava/io/PrintStream;"),
// class names with slashes, "1.5f", "7L", locals as a plain decimal number ("iload 3"), and a raw
// "cp.0012" for any constant by its index.
//
// What the bytes need but the text leaves open is chosen here: ldc_w when the constant's index
// passes 255, the wide prefix when a local or an iinc increment does not fit a byte, goto_w and
// jsr_w when the target is beyond 16 bits, invokeinterface's count from the descriptor, a switch's
// padding from where it will stand. Constants are looked up in the pool first (by the text the
// listing would show for them, then by value) and appended only when the pool has none.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/logger.h"
#include "model/constant_pool.h"

namespace vel {

struct AssembledInstructions {
    std::vector<std::uint8_t> bytes;
    std::size_t instructions = 0;     // how many lines held an instruction
    std::size_t constants_added = 0;  // entries appended to the pool for them
    // What is wrong and on which line ("line 2: unknown mnemonic 'iloda'"); empty when the text
    // was read.
    std::u16string error;

    bool ok() const { return error.empty(); }
};

// Reads `text` (blank lines skipped) into the bytes of its instructions as they will stand from
// `offset` on: a branch target "pos.00000039" is an offset of the code as it is, and the encoded
// branch counts from where the branch will stand (offset plus the length of the lines before it).
// Constants the instructions need and the pool lacks are appended to `pool`; on an error nothing
// is appended (the pool keeps its size).
AssembledInstructions AssembleInstructions(std::u16string_view text, std::size_t offset, ConstantPool& pool,
                                           CLogger* logger);

// One line on the result, for the editor's status: the error, "Type one instruction a line, as the
// listing shows them." for a text without one, else "2 instructions, 6 bytes, 3 new constants".
std::u16string AssemblyStatusText(const AssembledInstructions& assembled);

}  // namespace vel
