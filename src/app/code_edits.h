#pragma once
// The Code editor's edits as changes of the open class, for Document::Apply. Each one finds the
// Code attribute by its location in the class it is run on, and fails, changing nothing, when the
// class has no Code attribute there or no entry at the given position.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/code_location.h"
#include "app/document.h"
#include "verify/class_hierarchy.h"
#include "verify/method_edit.h"

namespace vel {

// The four values of an exception table entry.
struct ExceptionEntryValues {
    std::uint16_t start_pc = 0;
    std::uint16_t end_pc = 0;
    std::uint16_t handler_pc = 0;
    std::uint16_t catch_type = 0;

    bool operator==(const ExceptionEntryValues&) const = default;
};

ExceptionEntryValues ValuesOf(const exception_entry& entry);

Document::Change SetMaxValueChange(CodeLocation location, bool stack, std::uint16_t value);
// The code bytes replaced by `code` (a patched copy of them).
Document::Change ReplaceCodeBytesChange(CodeLocation location, std::vector<std::uint8_t> code);
Document::Change SetExceptionChange(CodeLocation location, std::size_t position, ExceptionEntryValues values);
Document::Change AddExceptionChange(CodeLocation location, ExceptionEntryValues values);
Document::Change DeleteExceptionChange(CodeLocation location, std::size_t position);
// Swaps the entry at `position` with the one above it (`up`) or below it.
Document::Change MoveExceptionChange(CodeLocation location, std::size_t position, bool up);
// Removes the attribute at `position` of the Code attribute's own list.
Document::Change DeleteCodeAttributeChange(CodeLocation location, std::size_t position);

// What an instruction edit says besides changing the class: why it failed ("line 2: unknown
// mnemonic 'iloda'", "The code would be 65,540 bytes long...") and what else it changed (an
// attribute dropped, a branch widened). Filled when the change runs.
struct InstructionEditReport {
    std::u16string error;
    std::vector<std::u16string> notes;
};

// Where an instruction edit gets what it needs besides the class: the hierarchy the method's stack
// map frames are computed against (none: the frames are only moved with their instructions), and
// the report that receives the error or the notes (none: not kept).
struct InstructionEditOptions {
    std::shared_ptr<const ClassHierarchy> hierarchy;
    std::shared_ptr<InstructionEditReport> report;
};

// Instructions typed as assembly text (text/instruction_assembly.h) inserted before or after the
// instruction at `offset`; the constants they name are found in the pool or added to it. Every
// reference to a code offset keeps pointing at its instruction (verify/method_edit.h). In a class
// of version 50 or later the method's StackMapTable is then computed anew from its code
// (verify/frame_computation.h); when that cannot be done (code the verifier refuses, a class no
// source provides) the frames stay as moved, and a note says why.
Document::Change InsertInstructionsChange(CodeLocation location, std::size_t offset, SplicePlace place,
                                          std::u16string text, InstructionEditOptions options = {});
// The instruction at `offset` removed; what pointed at it points at the instruction after it.
Document::Change DeleteInstructionChange(CodeLocation location, std::size_t offset,
                                         InstructionEditOptions options = {});
// The instruction at `offset` replaced by the instructions of `text`, of whatever length.
Document::Change ReplaceInstructionChange(CodeLocation location, std::size_t offset, std::u16string text,
                                          InstructionEditOptions options = {});

}  // namespace vel
