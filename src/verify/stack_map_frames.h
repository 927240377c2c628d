#pragma once
// A method's StackMapTable in the verifier's terms: each frame as a FrameState (one type per word,
// the locals filled up with Top to max_locals), and back to the table's entries, whose class items
// name CONSTANT_Class entries of the pool.

#include <cstddef>
#include <optional>
#include <unordered_map>
#include <vector>

#include "bytecode/stack_map_table.h"
#include "model/code_attribute.h"
#include "verify/code_layout.h"
#include "verify/frame_state.h"
#include "verify/method_context.h"

namespace vel {

inline constexpr char kStackMapTableName[] = "StackMapTable";

struct OffsetFrame {
    std::size_t offset = 0;
    FrameState frame;
};

// The attributes of `code` named StackMapTable.
std::vector<const attribute_info*> StackMapTableAttributes(const CAttrCode& code, const ConstantPool& pool);

// The frames of the method's StackMapTable in offset order (none without the attribute), read
// from the method's initial frame. Throws VerifyFailure as the JVM refuses a table: more than one,
// an entry that does not parse, a frame that is not at an instruction or holds more than
// max_locals or max_stack words, a class item that names no class, an Uninitialized item whose
// offset is no `new`.
std::vector<OffsetFrame> ReadStackMapFrames(MethodContext& context, const CodeLayout& layout,
                                            const FrameState& initial);

// The CONSTANT_Class entries that frames name: found in the pool (the first of a name) or appended
// to it, looked up by name id.
class ClassConstants {
public:
    ClassConstants(ConstantPool& pool, TypeLattice& lattice);
    // The index of the Class named by the reference type's name id; 0 when the pool is full.
    std::uint16_t IndexOf(std::uint32_t name_id);

private:
    ConstantPool& pool_;
    TypeLattice& lattice_;
    std::unordered_map<std::uint32_t, std::uint16_t> indexes_;
};

// The locals of `frame` as StackMapTable items (one per value; a Long or Double is one item). None
// when the pool is full.
std::optional<std::vector<VerificationItem>> LocalItems(const FrameState& frame, ClassConstants& classes);
std::optional<std::vector<VerificationItem>> StackItems(const FrameState& frame, ClassConstants& classes);

}  // namespace vel
