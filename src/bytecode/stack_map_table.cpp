/*
 * Converts a StackMapTable body between three forms: bytes, compressed entries and expanded
 * frames. ParseStackMapTable and EncodeStackMapTable go between bytes and entries, ExpandFrames
 * and CompressFrames between entries and frames. An entry's offset and, except in a full frame,
 * its locals build on the frame before, so the last two work in order from the method's initial
 * locals and need the same ones to undo each other. No state is kept between calls.
 */
#include "bytecode/stack_map_table.h"

#include <algorithm>

#include "base/byte_reader.h"

namespace vel {
namespace {

// Code offsets are u2 values in the class file. FrameOffsets sums in std::size_t, so a total past
// this limit shows up as a larger number instead of wrapping round.
constexpr std::size_t kMaxOffset = 65535;

bool CarriesValue(VerificationTag tag) {
    return tag == VerificationTag::kObject || tag == VerificationTag::kUninitialized;
}

// The tag is checked against the highest known one before the cast, so a byte of 9 or more gives
// nothing. The second ok() check catches a value cut off after a good tag.
std::optional<VerificationItem> ReadItem(ByteReader& reader) {
    std::uint8_t tag = reader.U1();
    if (!reader.ok() || tag > static_cast<std::uint8_t>(VerificationTag::kUninitialized)) return std::nullopt;
    VerificationItem item{static_cast<VerificationTag>(tag), 0};
    if (CarriesValue(item.tag)) item.value = reader.U2();
    if (!reader.ok()) return std::nullopt;
    return item;
}

bool ReadItems(ByteReader& reader, std::size_t count, std::vector<VerificationItem>& items) {
    for (std::size_t i = 0; i < count; ++i) {
        auto item = ReadItem(reader);
        if (!item) return false;
        items.push_back(*item);
    }
    return true;
}

// The entry at the reader's position; the reason when it cannot be read.
std::string ReadEntry(ByteReader& reader, StackMapEntry& entry) {
    entry.frame_type = reader.U1();
    if (!reader.ok()) return "a frame is cut off";
    const std::uint8_t type = entry.frame_type;
    if (type <= kSameFrameLast) {
        entry.offset_delta = type;
        return {};
    }
    if (type <= kSameLocals1StackItemLast) {
        // The delta is the distance into the range: frame type 70 means a delta of 6 and one stack
        // item.
        entry.offset_delta = type - kSameLocals1StackItemFirst;
        return ReadItems(reader, 1, entry.stack) ? std::string{} : "a verification type is cut off or unknown";
    }
    // Only 128 to 246 get here, as the lower types have returned above. From 247 up, each form has
    // an explicit u2 delta next.
    if (type < kSameLocals1StackItemExtended) return "reserved frame type " + std::to_string(type);
    entry.offset_delta = reader.U2();
    if (!reader.ok()) return "a frame is cut off";
    // Stays true for the chop forms 248 to 250 and for 251, which have nothing after the delta.
    bool read = true;
    if (type == kSameLocals1StackItemExtended) {
        read = ReadItems(reader, 1, entry.stack);
    } else if (type > kSameFrameExtended && type <= kAppendLast) {
        read = ReadItems(reader, type - kSameFrameExtended, entry.locals);
    } else if (type == kFullFrame) {
        std::uint16_t locals = reader.U2();
        read = reader.ok() && ReadItems(reader, locals, entry.locals);
        if (read) {
            std::uint16_t stack = reader.U2();
            read = reader.ok() && ReadItems(reader, stack, entry.stack);
        }
    }
    return read ? std::string{} : "a verification type is cut off or unknown";
}

void PutU2(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

void PutItems(std::vector<std::uint8_t>& out, std::span<const VerificationItem> items) {
    for (const VerificationItem& item : items) {
        out.push_back(static_cast<std::uint8_t>(item.tag));
        if (CarriesValue(item.tag)) PutU2(out, item.value);
    }
}

// The size test must come first: this form of std::equal reads as many items as the prefix has,
// and would run past the end of a shorter list.
bool StartsWith(std::span<const VerificationItem> items, std::span<const VerificationItem> prefix) {
    return prefix.size() <= items.size() && std::equal(prefix.begin(), prefix.end(), items.begin());
}

// The entry that says `frame` after a frame whose locals were `previous`, with `delta`.
StackMapEntry EntryFor(const FullFrame& frame, std::span<const VerificationItem> locals,
                       std::span<const VerificationItem> previous, std::uint16_t delta) {
    StackMapEntry entry;
    const bool same_locals = std::ranges::equal(locals, previous);
    if (same_locals && frame.stack.empty()) {
        entry.frame_type = delta <= kSameFrameLast ? static_cast<std::uint8_t>(delta) : kSameFrameExtended;
    } else if (same_locals && frame.stack.size() == 1) {
        entry.frame_type = delta <= kSameFrameLast ? static_cast<std::uint8_t>(kSameLocals1StackItemFirst + delta)
                                                   : kSameLocals1StackItemExtended;
        entry.stack = frame.stack;
    } else if (frame.stack.empty() && locals.size() < previous.size() && previous.size() - locals.size() <= 3 &&
               StartsWith(previous, locals)) {
        // Dropping two locals gives 251 - 2 = 249. What is left must be an exact prefix, since a
        // chop can only remove from the end.
        entry.frame_type = static_cast<std::uint8_t>(kSameFrameExtended - (previous.size() - locals.size()));
    } else if (frame.stack.empty() && locals.size() > previous.size() && locals.size() - previous.size() <= 3 &&
               StartsWith(locals, previous)) {
        entry.frame_type = static_cast<std::uint8_t>(kSameFrameExtended + (locals.size() - previous.size()));
        entry.locals.assign(locals.begin() + static_cast<std::ptrdiff_t>(previous.size()), locals.end());
    } else {
        // Everything else needs the full form: two or more stack items, one stack item with
        // changed locals, more than three locals added or dropped, or a local changed in place.
        entry.frame_type = kFullFrame;
        entry.locals.assign(locals.begin(), locals.end());
        entry.stack = frame.stack;
    }
    // Set in the short forms too, where it repeats what the type says, because FrameOffsets reads
    // this field for every entry.
    entry.offset_delta = delta;
    return entry;
}

}  // namespace

StackMapParse ParseStackMapTable(std::span<const std::uint8_t> body) {
    StackMapParse parse;
    ByteReader reader(body);
    const std::uint16_t count = reader.U2();
    if (!reader.ok()) return {{}, "the frame count is cut off"};
    parse.entries.reserve(count);
    for (std::uint16_t i = 0; i < count; ++i) {
        StackMapEntry entry;
        std::string error = ReadEntry(reader, entry);
        if (!error.empty()) return {{}, "frame " + std::to_string(i) + ": " + error};
        parse.entries.push_back(std::move(entry));
    }
    if (reader.remaining() != 0) return {{}, std::to_string(reader.remaining()) + " bytes follow the last frame"};
    return parse;
}

std::vector<std::uint8_t> EncodeStackMapTable(std::span<const StackMapEntry> entries) {
    std::vector<std::uint8_t> out;
    PutU2(out, static_cast<std::uint16_t>(entries.size()));
    for (const StackMapEntry& entry : entries) {
        const std::uint8_t type = entry.frame_type;
        out.push_back(type);
        // The delta is already in the type byte and offset_delta is not looked at here, so a new
        // delta must go through SetOffsetDelta to reach the bytes.
        if (type <= kSameFrameLast) continue;
        if (type <= kSameLocals1StackItemLast) {
            PutItems(out, std::span(entry.stack).first(std::min<std::size_t>(1, entry.stack.size())));
            continue;
        }
        PutU2(out, entry.offset_delta);
        if (type == kSameLocals1StackItemExtended) {
            PutItems(out, std::span(entry.stack).first(std::min<std::size_t>(1, entry.stack.size())));
        } else if (type > kSameFrameExtended && type <= kAppendLast) {
            // No count is written: a reader takes it from the type, so locals must hold exactly
            // type - 251 items.
            PutItems(out, entry.locals);
        } else if (type == kFullFrame) {
            PutU2(out, static_cast<std::uint16_t>(entry.locals.size()));
            PutItems(out, entry.locals);
            PutU2(out, static_cast<std::uint16_t>(entry.stack.size()));
            PutItems(out, entry.stack);
        }
    }
    return out;
}

std::optional<std::vector<FullFrame>> ExpandFrames(std::span<const StackMapEntry> entries,
                                                   std::span<const VerificationItem> initial_locals) {
    std::vector<FullFrame> frames;
    frames.reserve(entries.size());
    // Carried from one entry to the next and changed in place, while the stack starts empty for
    // each. Types 0 to 63 and 251 match no branch below and so repeat the locals with an empty
    // stack.
    std::vector<VerificationItem> locals(initial_locals.begin(), initial_locals.end());
    const std::vector<std::size_t> offsets = FrameOffsets(entries);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const StackMapEntry& entry = entries[i];
        if (offsets[i] > kMaxOffset) return std::nullopt;
        const std::uint8_t type = entry.frame_type;
        std::vector<VerificationItem> stack;
        if ((type >= kSameLocals1StackItemFirst && type <= kSameLocals1StackItemLast) ||
            type == kSameLocals1StackItemExtended) {
            stack = entry.stack;
        } else if (type >= kChopFirst && type < kSameFrameExtended) {
            const std::size_t chop = kSameFrameExtended - type;
            if (chop > locals.size()) return std::nullopt;
            locals.resize(locals.size() - chop);
        } else if (type > kSameFrameExtended && type <= kAppendLast) {
            locals.insert(locals.end(), entry.locals.begin(), entry.locals.end());
        } else if (type == kFullFrame) {
            locals = entry.locals;
            stack = entry.stack;
        }
        frames.push_back({offsets[i], locals, std::move(stack)});
    }
    return frames;
}

std::vector<StackMapEntry> CompressFrames(std::span<const FullFrame> frames,
                                          std::span<const VerificationItem> initial_locals) {
    std::vector<StackMapEntry> entries;
    entries.reserve(frames.size());
    std::vector<VerificationItem> previous(initial_locals.begin(), initial_locals.end());
    std::optional<std::size_t> previous_offset;
    for (const FullFrame& frame : frames) {
        std::vector<VerificationItem> locals = frame.locals;
        while (!locals.empty() && locals.back().tag == VerificationTag::kTop) locals.pop_back();
        // Undoes the sum in FrameOffsets: offsets 10 and 25 give deltas 10 and 14. The subtraction
        // is unsigned, so each offset must be greater than the one before.
        const std::size_t delta = previous_offset ? frame.offset - *previous_offset - 1 : frame.offset;
        entries.push_back(EntryFor(frame, locals, previous, static_cast<std::uint16_t>(delta)));
        // The trimmed list is what a reader will hold after this entry, so the next frame must be
        // compared with it.
        previous = std::move(locals);
        previous_offset = frame.offset;
    }
    return entries;
}

std::vector<std::size_t> FrameOffsets(std::span<const StackMapEntry> entries) {
    std::vector<std::size_t> offsets;
    offsets.reserve(entries.size());
    for (const StackMapEntry& entry : entries) {
        offsets.push_back(offsets.empty() ? entry.offset_delta : offsets.back() + entry.offset_delta + 1);
    }
    return offsets;
}

// Offsets are relative, so changing one delta also moves all later frames unless the next delta
// makes up for it.
void SetOffsetDelta(StackMapEntry& entry, std::uint16_t delta) {
    // The same forms take the smallest encoding that holds the delta, as compilers write them, so
    // that a frame moved away and back gets its bytes back.
    const std::uint8_t type = entry.frame_type;
    // For example, type 70 (delta 6) set to 100 becomes 247, and set back to 6 becomes 70 again.
    // Chop, append and full frames match neither test and change only the field.
    if (type <= kSameFrameLast || type == kSameFrameExtended) {
        entry.frame_type = delta <= kSameFrameLast ? static_cast<std::uint8_t>(delta) : kSameFrameExtended;
    } else if (type <= kSameLocals1StackItemLast || type == kSameLocals1StackItemExtended) {
        entry.frame_type = delta <= kSameFrameLast ? static_cast<std::uint8_t>(kSameLocals1StackItemFirst + delta)
                                                   : kSameLocals1StackItemExtended;
    }
    entry.offset_delta = delta;
}

}  // namespace vel
