#pragma once
// Splicing instructions into a method's code: the new code, with every branch and switch encoded
// again for where its instruction and its target now stand, and the map from offsets of the old
// code to offsets of the new one, by which the tables that hold code offsets are moved. Bytes only:
// the class file model's tables are moved by the verify layer's method edits.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

// The most bytes a method's code may hold: its length must fit the class file's code attribute
// limits, and every offset into it is a u2.
inline constexpr std::size_t kMaxCodeLength = 65535;

// Where references to the splice's offset go when nothing is removed there.
enum class SplicePlace {
    kBefore,  // insert before the instruction at the offset: what pointed at it points at the new code
    kAfter,   // insert after the instruction ending at the offset: what pointed at the next one stays there
};

// Replace the whole instructions [offset, offset + removed) by `instructions`: whole instructions
// encoded as if they stood at `offset` (switch padding and branch offsets count from there); a
// branch among them names a target of the old code.
struct CodeSplice {
    std::size_t offset = 0;
    std::size_t removed = 0;
    std::span<const std::uint8_t> instructions;
    SplicePlace place = SplicePlace::kBefore;
};

// The code after a splice and where the old code's offsets went.
class RelocatedCode {
public:
    const std::vector<std::uint8_t>& Code() const { return code_; }
    std::vector<std::uint8_t>& Code() { return code_; }

    // Where a reference to `old_offset` of the old code (a branch target, a handler, a start or end
    // of a range, a frame) points now. A reference to the splice's offset points at the start of
    // the new instructions, or for an insertion with SplicePlace::kAfter past them; one into the
    // removed instructions at their start; one to the end of the removed instructions past the new
    // ones; one to the end of the code at its new end. None for an offset that is none of these and
    // no start of an instruction.
    std::optional<std::size_t> MapReference(std::size_t old_offset) const;

    // Where the old instruction that started at `old_offset` stands now, by its identity (what an
    // Uninitialized frame item names); none when it was removed or no instruction started there.
    std::optional<std::size_t> MapInstruction(std::size_t old_offset) const;

    // The new instructions' place in the new code.
    std::size_t NewStart() const { return positions_[first_new_]; }
    std::size_t NewEnd() const { return positions_[first_new_ + new_count_]; }

    // The new offsets of the instructions that follow a conditional branch turned into the inverted
    // branch around a goto_w: they are now branch targets after an unconditional jump, and the
    // StackMapTable needs a frame there that moving frames cannot give.
    const std::vector<std::size_t>& SplitBranchEnds() const { return split_branch_ends_; }

private:
    friend class CodeSplicer;

    std::optional<std::size_t> PieceOfReference(std::size_t old_offset) const;

    std::vector<std::uint8_t> code_;
    CodeSplice splice_;  // its instructions span is not kept valid: only offset, removed and place are read
    std::size_t old_size_ = 0;
    // For every offset of the old code and its end: the piece (instruction of the new code) that
    // started there, or kNoPiece.
    std::vector<std::uint32_t> piece_at_old_;
    std::vector<std::uint32_t> positions_;  // the new offset of every piece, and the new code's end
    std::size_t first_new_ = 0;
    std::size_t new_count_ = 0;
    std::vector<std::size_t> split_branch_ends_;
};

struct CodeRelocation {
    std::optional<RelocatedCode> relocated;  // set exactly when the splice could be made
    std::string error;  // why not: "offset 12: undefined opcode", "The code would be 65,540 bytes long..."
};

// Makes the splice, encoding every branch and switch again and widening branches until the sizes
// settle: a goto or jsr whose offset no longer fits 16 bits becomes goto_w or jsr_w, a conditional
// branch the inverted branch over a goto_w. Refuses, with the offset and the reason, code that does
// not decode, a splice whose ends are not instruction boundaries, new instructions that do not
// decode, a branch whose target is no instruction, and a result longer than kMaxCodeLength.
CodeRelocation SpliceCode(std::span<const std::uint8_t> code, const CodeSplice& splice);

}  // namespace vel
