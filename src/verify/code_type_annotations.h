#pragma once
// The type annotations of a Code attribute (RuntimeVisibleTypeAnnotations and
// RuntimeInvisibleTypeAnnotations, JVMS 4.7.20) moved with an edit of the code: the ranges of local
// variable targets, the instructions of offset and type argument targets, and the exception table
// entries of catch targets.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "bytecode/code_relocation.h"

namespace vel {

struct MovedTypeAnnotations {
    std::vector<std::uint8_t> body;  // the attribute's new body, when `error` is empty
    // Annotations taken out: their instruction or exception handler was removed, or every range of
    // their local variable.
    std::size_t removed = 0;
    std::string error;  // why the body cannot be read
};

// `body` moved by `relocated`; `exception_indexes` gives each old exception table entry's new
// index, none for an entry that was removed.
MovedTypeAnnotations MoveTypeAnnotations(std::span<const std::uint8_t> body, const RelocatedCode& relocated,
                                         std::span<const std::optional<std::uint16_t>> exception_indexes);

}  // namespace vel
