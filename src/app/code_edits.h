#pragma once
// The Code editor's edits as changes of the open class, for Document::Apply. Each one finds the
// Code attribute by its location in the class it is run on, and fails, changing nothing, when the
// class has no Code attribute there or no entry at the given position.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/code_location.h"
#include "app/document.h"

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

}  // namespace vel
