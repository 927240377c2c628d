#pragma once
// The StackMapTable attribute of a Code attribute as values: its frames in their compressed class
// file forms (kept as they were read, so that a table written back unchanged keeps its bytes), and
// the frames expanded to full locals and stack at absolute code offsets, which is what the
// verifier compares and what code edits move. Constant pool indexes stay numbers here.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vel {

enum class VerificationTag : std::uint8_t {
    kTop = 0,
    kInteger = 1,
    kFloat = 2,
    kDouble = 3,
    kLong = 4,
    kNull = 5,
    kUninitializedThis = 6,
    kObject = 7,         // value: the CONSTANT_Class index
    kUninitialized = 8,  // value: the code offset of the `new` that made it
};

struct VerificationItem {
    VerificationTag tag = VerificationTag::kTop;
    std::uint16_t value = 0;  // only for kObject and kUninitialized; 0 otherwise

    // Long and Double take two local variable slots and two stack words.
    bool IsWide() const { return tag == VerificationTag::kLong || tag == VerificationTag::kDouble; }
    bool operator==(const VerificationItem&) const = default;
};

// The frame_type ranges of JVMS 4.7.4.
inline constexpr std::uint8_t kSameFrameLast = 63;
inline constexpr std::uint8_t kSameLocals1StackItemFirst = 64;
inline constexpr std::uint8_t kSameLocals1StackItemLast = 127;
inline constexpr std::uint8_t kSameLocals1StackItemExtended = 247;
inline constexpr std::uint8_t kChopFirst = 248;  // chops 251 - frame_type locals
inline constexpr std::uint8_t kSameFrameExtended = 251;
inline constexpr std::uint8_t kAppendLast = 254;  // appends frame_type - 251 locals
inline constexpr std::uint8_t kFullFrame = 255;

// One frame as the class file holds it. `locals` holds the appended locals of an append frame and
// all locals of a full frame; `stack` the one item of the same_locals_1_stack_item forms and the
// whole stack of a full frame. Long and Double are one item each, as in the file.
struct StackMapEntry {
    std::uint8_t frame_type = 0;
    std::uint16_t offset_delta = 0;  // for 0-127 it is implied by frame_type
    std::vector<VerificationItem> locals;
    std::vector<VerificationItem> stack;

    bool operator==(const StackMapEntry&) const = default;
};

// Reads a StackMapTable attribute body: number_of_entries and the entries, which must use up the
// body exactly. The reason when it cannot (a cut-off entry, a reserved frame_type 128-246, an
// unknown verification tag, bytes left over).
struct StackMapParse {
    std::vector<StackMapEntry> entries;
    std::string error;  // empty when the body was read
};
StackMapParse ParseStackMapTable(std::span<const std::uint8_t> body);

// The body for `entries`, as they stand (no form is changed). Items of forms that carry none are
// not written: the entry's frame_type decides what is written.
std::vector<std::uint8_t> EncodeStackMapTable(std::span<const StackMapEntry> entries);

// A frame expanded: its absolute code offset, every local (one item per Long or Double, as in a
// full_frame) and the stack.
struct FullFrame {
    std::size_t offset = 0;
    std::vector<VerificationItem> locals;
    std::vector<VerificationItem> stack;

    bool operator==(const FullFrame&) const = default;
};

// The frames of `entries` expanded from the method's initial locals (those that its descriptor and
// `this` give, in the same one-item-per-value form). None when an entry chops more locals than
// there are, or an offset passes 65,535.
std::optional<std::vector<FullFrame>> ExpandFrames(std::span<const StackMapEntry> entries,
                                                   std::span<const VerificationItem> initial_locals);

// The entries for `frames` (in increasing offset order, at most one per offset), each in the
// smallest form that says it, as javac chooses them. Trailing Top locals are dropped first, as a
// frame never needs to name them.
std::vector<StackMapEntry> CompressFrames(std::span<const FullFrame> frames,
                                          std::span<const VerificationItem> initial_locals);

// The absolute code offset of every entry, in order: the first at its offset_delta, each next one
// at the previous offset + offset_delta + 1.
std::vector<std::size_t> FrameOffsets(std::span<const StackMapEntry> entries);

// Sets the entry's offset_delta. same_frame and same_locals_1_stack_item take their short form when
// the delta fits it and their extended form when it does not; the other forms keep theirs.
void SetOffsetDelta(StackMapEntry& entry, std::uint16_t delta);

}  // namespace vel
