#pragma once
// Inserting, deleting and replacing instructions in a method's code so that every reference to a
// code offset keeps pointing where it should: branch and jsr offsets (a goto or jsr that no longer
// reaches becomes goto_w or jsr_w, a conditional branch an inverted branch around a goto_w), switch
// padding and offsets, the exception table, LineNumberTable, LocalVariableTable and
// LocalVariableTypeTable, the StackMapTable's offsets and Uninitialized items, and the type
// annotations of the code. The StackMapTable is moved, not recomputed: RecomputeFrames does that.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "model/class_file.h"
#include "model/code_attribute.h"

namespace vel {

// Where references to the splice's offset go when nothing is removed there.
enum class SplicePlace {
    kBefore,  // insert before the instruction at the offset: what pointed at it points at the new code
    kAfter,   // insert after the instruction ending at the offset: what pointed at the next one stays there
};

struct MethodEditResult {
    bool ok = false;
    std::string error;               // why nothing was changed ("The code would be 65,540 bytes long...")
    std::vector<std::string> notes;  // what else changed ("RuntimeVisibleTypeAnnotations dropped: ...")
};

// Replaces the whole instructions [offset, offset + removed) of `code` by `instructions`, whole
// instructions encoded as if they stood at `offset` (a branch among them counts from there; a
// target it names is an offset of the code before the edit). `removed` 0 inserts. Fails, changing
// nothing, when offset or offset + removed is not an instruction boundary, the new instructions do
// not decode, the code would pass 65,535 bytes, or a reference would be left pointing at nothing.
MethodEditResult SpliceInstructions(CAttrCode& code, ConstantPool& pool, std::size_t offset, std::size_t removed,
                                    std::span<const std::uint8_t> instructions,
                                    SplicePlace place = SplicePlace::kBefore);

}  // namespace vel
