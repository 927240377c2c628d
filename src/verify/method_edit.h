#pragma once
// Inserting, deleting and replacing instructions in a method's code so that every reference to a
// code offset keeps pointing where it should: branch and jsr offsets (a goto or jsr that no longer
// reaches becomes goto_w or jsr_w, a conditional branch an inverted branch around a goto_w), switch
// padding and offsets, the exception table, LineNumberTable, LocalVariableTable and
// LocalVariableTypeTable, the StackMapTable's (and the CLDC StackMap's) offsets and Uninitialized
// items, and the type annotations of the code. The StackMapTable is moved, not recomputed: RecomputeFrames does that.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "bytecode/code_relocation.h"
#include "model/class_file.h"
#include "model/code_attribute.h"

namespace vel {

// The method whose code is edited, for the StackMapTable's sake: when an edit brings two frames to
// one offset, the later one stays, and the frames after it are written again from the method's
// locals at entry, which its class and descriptor give.
struct CodeOwner {
    std::uint16_t this_class = 0;
    const field_info* method = nullptr;
};

struct MethodEditResult {
    bool ok = false;
    std::string error;               // why nothing was changed ("The code would be 65540 bytes long; ...")
    // What else changed: entries of removed code taken out ("Exception table entry 2 covered only
    // removed instructions: it is removed."), a frame that only recomputing can give.
    std::vector<std::string> notes;
};

// Replaces the whole instructions [offset, offset + removed) of `code` by `instructions`, whole
// instructions encoded as if they stood at `offset` (a branch among them counts from there; a
// target it names is an offset of the code before the edit). `removed` 0 inserts. Fails, changing
// nothing, when offset or offset + removed is not an instruction boundary, the new instructions do
// not decode, the code would pass 65,535 bytes, or a reference would be left pointing at nothing
// (a branch or a handler past the last instruction, a frame's `new` removed). References to the
// edited place follow SplicePlace and RelocatedCode::MapReference; what they then cover is said in
// the notes (an exception range, a line, a local variable or a frame left with no code is
// removed). Without `owner`, an edit that brings two frames to one offset fails.
MethodEditResult SpliceInstructions(CAttrCode& code, ConstantPool& pool, std::size_t offset, std::size_t removed,
                                    std::span<const std::uint8_t> instructions,
                                    SplicePlace place = SplicePlace::kBefore, const CodeOwner* owner = nullptr);

}  // namespace vel
