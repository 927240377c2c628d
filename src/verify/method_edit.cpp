/*
 * Replaces a stretch of a method's bytecode and moves everything in its Code attribute that refers
 * to code offsets. SpliceInstructions gets the new code and the mapping of offsets from
 * SpliceCode, then hands both to a SplicePlan. Prepare turns each table into a closure in
 * `changes_`, and Apply runs these and puts the new code in place, so a refused edit leaves the
 * code and its tables as they were. The exception table is planned before the attributes because
 * type annotations refer to its entries by index.
 */
#include "verify/method_edit.h"

#include <algorithm>
#include <functional>

#include "base/byte_reader.h"
#include "bytecode/stack_map_table.h"
#include "model/attribute_types.h"
#include "model/constant_pool.h"
#include "verify/code_type_annotations.h"
#include "verify/initial_frame.h"

namespace vel {
namespace {

constexpr std::string_view kStackMapTableName = "StackMapTable";
constexpr std::string_view kTypeAnnotationNames[] = {"RuntimeVisibleTypeAnnotations",
                                                     "RuntimeInvisibleTypeAnnotations"};

std::string Offset(std::size_t offset) { return "offset " + std::to_string(offset); }

// Class files store numbers with the high byte first.
void PutU2(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

// An edit made in two steps: every table's new contents are worked out first, each into a change
// to apply, and only when none of them failed is anything changed.
class SplicePlan {
public:
    // The plan keeps references to `code` and `pool` and the pointer `owner`, so all three must
    // outlive it. `owner` may be null: it is needed only when stack map frames have to be
    // rewritten in full.
    SplicePlan(CAttrCode& code, ConstantPool& pool, RelocatedCode relocated, const CodeOwner* owner)
        : code_(code),
          pool_(pool),
          relocated_(std::move(relocated)),
          new_size_(relocated_.Code().size()),
          owner_(owner) {}

    // The reason when the edit cannot be made; empty when Apply may be called. The StackMapTable
    // comes last: writing its frames again may append class constants to the pool.
    std::string Prepare() {
        std::string error = PlanExceptionTable();
        // The first pass plans every attribute but the StackMapTable, the second only that one,
        // wherever it stands in the list.
        for (bool frames : {false, true}) {
            for (auto& attribute : code_.Attributes()) {
                // Checked before the next attribute is planned, as its result would overwrite the
                // error. An error from the last attribute of a pass is met by the next pass or by
                // the final return.
                if (!error.empty()) return error;
                if (IsStackMapTable(*attribute) == frames) error = PlanAttribute(*attribute);
            }
        }
        return error;
    }

    // Makes the edit; gives the notes.
    std::vector<std::string> Apply() {
        // Call this once, after Prepare gave an empty string: the changes move table entries, and
        // the code and notes are moved out below.
        for (auto& change : changes_) change();
        code_.Code() = std::move(relocated_.Code());
        return std::move(notes_);
    }

private:
    std::size_t NewSize() const { return new_size_; }

    // Where a reference to `old`, held by `what`, goes; the reason in `error` when nowhere.
    std::optional<std::uint16_t> Map(std::size_t old, const std::string& what, std::string& error) const {
        // The result can be the new end of the code, where no instruction stands. Callers that
        // need an instruction there compare it with NewSize().
        auto mapped = relocated_.MapReference(old);
        if (!mapped) {
            error = what + " points at " + Offset(old) + ", where no instruction starts.";
            return std::nullopt;
        }
        return static_cast<std::uint16_t>(*mapped);
    }

    std::string PlanExceptionTable() {
        struct Entry {
            std::uint16_t start, end, handler;
            bool dropped;
        };
        std::vector<Entry> entries;
        std::string error;
        std::uint16_t kept_exceptions = 0;
        const auto& table = code_.Exceptions();
        for (std::size_t i = 0; i < table.size(); ++i) {
            const exception_entry& entry = *table[i];
            const std::string what = "Exception table entry " + std::to_string(i);
            auto start = Map(entry.StartPc(), what + "'s start_pc", error);
            auto end = Map(entry.EndPc(), what + "'s end_pc", error);
            auto handler = Map(entry.HandlerPc(), what + "'s handler_pc", error);
            // Map sets `error` whenever it gives none, so past this line all three hold a value.
            // When several fail, the last one is reported.
            if (!error.empty()) return error;
            // An end_pc is exclusive and may equal the code's size, but a handler has to be an
            // instruction that can run.
            if (*handler == NewSize()) return what + "'s handler would be past the last instruction.";
            // For a range of 10 to 14 whose instructions are all removed with nothing in their
            // place, both ends land on one offset and the entry goes. A range that was empty
            // before the edit is not counted here and stays.
            const bool emptied = entry.StartPc() < entry.EndPc() && *start >= *end;
            if (emptied) notes_.push_back(what + " covered only removed instructions: it is removed.");
            entries.push_back({*start, *end, *handler, emptied});
            // One element per old entry, so the position is the old index: if the second of three
            // entries is emptied, the list is 0, none, 1.
            exception_indexes_.push_back(emptied ? std::nullopt : std::optional(kept_exceptions++));
        }
        // `entries` is copied into the closure because it is gone by the time Apply runs.
        changes_.push_back([this, entries] {
            auto& table = code_.Exceptions();
            std::size_t kept = 0;
            for (std::size_t i = 0; i < entries.size(); ++i) {
                if (entries[i].dropped) continue;
                table[i]->SetStartPc(entries[i].start);
                table[i]->SetEndPc(entries[i].end);
                table[i]->SetHandlerPc(entries[i].handler);
                // `kept` never runs ahead of `i`, so a move down cannot overwrite an entry that
                // has not been handled yet.
                table[kept++] = std::move(table[i]);
            }
            table.resize(kept);
        });
        return {};
    }

    // The name alone does not decide: PlanStackMapTable parses raw bytes, so the body must be held
    // in that form too.
    bool IsStackMapTable(const attribute_info& attribute) const {
        const CONSTANT_Utf8_info* name = Utf8At(pool_, attribute.NameIndex());
        return name && name->String() == kStackMapTableName && attribute.BodyAs<CAttrUnknown>();
    }

    std::string PlanAttribute(attribute_info& attribute) {
        // Some tables are told apart by their kind, the others below by name. An attribute whose
        // body does not have the expected form is left as it is.
        switch (attribute.Kind()) {
            case kAttrLineNumberTable:
                if (auto* table = attribute.BodyAs<CAttrLineNumberTable>()) return PlanLineNumbers(*table);
                return {};
            case kAttrLocalVariableTable:
                if (auto* table = attribute.BodyAs<CAttrLocalVariableTable>()) return PlanLocalVariables(*table);
                return {};
            case kAttrLocalVariableTypeTable:
                if (auto* body = attribute.BodyAs<CAttrUnknown>()) return PlanLocalVariableTypes(*body);
                return {};
            case kAttrStackMap:
                if (auto* table = attribute.BodyAs<CAttrStackMap>()) return PlanCldcStackMap(*table);
                return {};
            default: break;
        }
        const CONSTANT_Utf8_info* name = Utf8At(pool_, attribute.NameIndex());
        auto* body = attribute.BodyAs<CAttrUnknown>();
        // The attributes handled below are all raw bytes known by name. Others may hold code
        // offsets of their own, but nothing here can tell, so they stay unchanged.
        if (!name || !body) return {};
        if (IsStackMapTable(attribute)) return PlanStackMapTable(*body);
        for (std::string_view type_annotations : kTypeAnnotationNames) {
            if (name->String() == type_annotations) return PlanTypeAnnotations(*body, type_annotations);
        }
        return {};
    }

    std::string PlanLineNumbers(CAttrLineNumberTable& table) {
        std::vector<std::uint16_t> starts;
        std::string error;
        for (const auto& line : table.items()) {
            auto start = Map(line->StartPc(), "A LineNumberTable entry (line " + std::to_string(line->LineNumber()) + ")",
                             error);
            if (!start) return error;
            if (*start == NewSize()) {
                notes_.push_back("Line " + std::to_string(line->LineNumber()) +
                                 " had only removed instructions: its LineNumberTable entry is removed.");
            }
            // Added even for an entry that goes, so that `starts` and the table's items keep the
            // same indexes. Entries brought to one offset by the removal all stay.
            starts.push_back(*start);
        }
        // `table` is held by reference and `starts` by value: the table lives in the Code
        // attribute until Apply, the local list does not.
        changes_.push_back([this, &table, starts] {
            auto& items = table.items();
            std::size_t kept = 0;
            for (std::size_t i = 0; i < items.size(); ++i) {
                if (starts[i] == NewSize()) continue;
                items[i]->SetStartPc(starts[i]);
                items[kept++] = std::move(items[i]);
            }
            items.resize(kept);
        });
        return {};
    }

    // A local variable's range [start, start + length) moved; none with the reason when it cannot be,
    // a range of no code (start at the new end) when it is left with none.
    struct Range {
        std::uint16_t start, length;
    };
    std::optional<Range> MapRange(std::uint16_t start, std::uint16_t length, const std::string& what,
                                  std::string& error) {
        auto new_start = Map(start, what + "'s start", error);
        // The end is exclusive, so a variable that lives to the end of the code maps to NewSize(),
        // which is no error here.
        auto new_end = Map(std::size_t{start} + length, what + "'s end", error);
        if (!new_start || !new_end) return std::nullopt;
        // Only a range whose start lands on the new end is taken out. One emptied in the middle of
        // the code stays with length 0: if start and end both map to 4, the result is {4, 0}.
        if (*new_start == NewSize()) notes_.push_back(what + " covered only removed instructions: it is removed.");
        return Range{*new_start, static_cast<std::uint16_t>(*new_end - *new_start)};
    }

    std::string PlanLocalVariables(CAttrLocalVariableTable& table) {
        std::vector<Range> ranges;
        std::string error;
        for (std::size_t i = 0; i < table.items().size(); ++i) {
            const local_vars& local = *table.items()[i];
            auto range = MapRange(local.StartPc(), local.Length(), "LocalVariableTable entry " + std::to_string(i),
                                  error);
            if (!range) return error;
            ranges.push_back(*range);
        }
        changes_.push_back([this, &table, ranges] {
            auto& items = table.items();
            std::size_t kept = 0;
            for (std::size_t i = 0; i < items.size(); ++i) {
                // The same test as in MapRange, so the entries taken out are those its notes name.
                if (ranges[i].start == NewSize()) continue;
                items[i]->SetStartPc(ranges[i].start);
                items[i]->SetLength(ranges[i].length);
                items[kept++] = std::move(items[i]);
            }
            items.resize(kept);
        });
        return {};
    }

    // LocalVariableTypeTable is kept as bytes: u2 count, then entries of start_pc, length,
    // name_index, signature_index and index.
    std::string PlanLocalVariableTypes(CAttrUnknown& body) {
        constexpr std::size_t kEntrySize = 10;
        ByteReader reader(body.Bytes());
        const std::size_t count = reader.U2();
        // Checked before any entry is read: a count of 2 requires exactly 20 more bytes, so the
        // reads in the loop cannot run out.
        if (!reader.ok() || reader.remaining() != count * kEntrySize) {
            return "The LocalVariableTypeTable cannot be read: its length does not match its count.";
        }
        // The entries are rewritten in place, those left with no code taken out.
        std::vector<std::uint8_t> bytes(body.Bytes().begin(), body.Bytes().begin() + 2);
        std::uint16_t kept = 0;
        std::string error;
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint16_t start = reader.U2();
            const std::uint16_t length = reader.U2();
            auto range = MapRange(start, length, "LocalVariableTypeTable entry " + std::to_string(i), error);
            if (!range) return error;
            // Taken before the test below, since the six bytes must be passed even for an entry
            // that goes, or the next one would be read from the wrong place.
            std::span<const std::uint8_t> rest = reader.Take(6);
            if (range->start == NewSize()) continue;
            PutU2(bytes, range->start);
            PutU2(bytes, range->length);
            bytes.insert(bytes.end(), rest.begin(), rest.end());
            ++kept;
        }
        // The first two bytes still hold the old count, as the new one is known only after the
        // loop.
        bytes[0] = static_cast<std::uint8_t>(kept >> 8);
        bytes[1] = static_cast<std::uint8_t>(kept);
        // The new bytes are built apart from the old ones, which the reader still goes through and
        // which must survive a later failure.
        changes_.push_back([&body, bytes] { body.Bytes() = bytes; });
        return {};
    }

    // An Uninitialized item names the `new` instruction that made the object: it follows that very
    // instruction.
    std::string MapUninitialized(VerificationItem& item, std::size_t frame_offset) const {
        if (item.tag != VerificationTag::kUninitialized) return {};
        // MapInstruction gives none for a removed instruction, where MapReference may lead to a
        // neighbour. With the latter, the frame would claim an object made by some other
        // instruction.
        auto moved = relocated_.MapInstruction(item.value);
        if (!moved) {
            return "The stack map frame at " + Offset(frame_offset) + " holds the object made by the `new` at " +
                   Offset(item.value) + ", which the edit removes.";
        }
        item.value = static_cast<std::uint16_t>(*moved);
        return {};
    }

    // The Uninitialized items of a frame that was at `frame_offset`, moved.
    std::string MapUninitializedItems(std::vector<VerificationItem>& items, std::size_t frame_offset) const {
        for (VerificationItem& item : items) {
            // Items before the failing one are already changed, so callers pass working copies
            // that are thrown away on an error.
            if (std::string error = MapUninitialized(item, frame_offset); !error.empty()) return error;
        }
        return {};
    }

    std::string PlanStackMapTable(CAttrUnknown& body) {
        StackMapParse parse = ParseStackMapTable(body.Bytes());
        if (!parse.error.empty()) return "The StackMapTable cannot be read: " + parse.error + ".";
        std::vector<StackMapEntry>& entries = parse.entries;
        // Frames store their distance from the one before. These are the absolute offsets, needed
        // for the mapping and to name a frame in messages.
        const std::vector<std::size_t> old_offsets = FrameOffsets(entries);
        std::vector<std::size_t> offsets;
        std::string error;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            auto offset = Map(old_offsets[i], "The stack map frame " + std::to_string(i), error);
            if (!offset) return error;
            offsets.push_back(*offset);
        }
        // A frame left at the end of the code stands for no instruction; of frames brought to one
        // offset, the later one describes the instruction that now stands there. Only a frame taken
        // out before one that stays changes what the later ones say.
        std::vector<bool> kept(entries.size());
        bool dropped = false;
        bool dropped_before_kept = false;
        // With new offsets 5, 9, 9, 20 and a new size of 20, the second frame goes because the
        // third stands at the same place, and the fourth because it is at the end. The third stays
        // after a dropped one, so `dropped_before_kept` is set. With 5, 9, 20 only the last goes
        // and the flag stays false.
        for (std::size_t i = 0; i < entries.size(); ++i) {
            kept[i] = offsets[i] < NewSize() && (i + 1 == entries.size() || offsets[i + 1] != offsets[i]);
            dropped_before_kept = dropped_before_kept || (kept[i] && dropped);
            dropped = dropped || !kept[i];
        }
        std::vector<StackMapEntry> moved;
        if (dropped_before_kept) {
            auto rewritten = RewriteFrames(entries, old_offsets, offsets, kept, error);
            if (!rewritten) return error;
            moved = std::move(*rewritten);
        } else {
            // Stopping at the first dropped frame loses nothing, as in this branch no kept frame
            // comes after one. Each kept frame also still has its old predecessor, so its
            // compressed form stays true and only offsets change.
            for (std::size_t i = 0; i < entries.size() && kept[i]; ++i) {
                for (auto* items : {&entries[i].locals, &entries[i].stack}) {
                    if (error = MapUninitializedItems(*items, old_offsets[i]); !error.empty()) return error;
                }
                // The first frame stores its offset, each later one the distance less 1: offsets 5
                // and 12 are stored as 5 and 6. Two frames at one offset cannot occur here, since
                // the earlier would have been dropped before a kept one.
                SetOffsetDelta(entries[i], static_cast<std::uint16_t>(i == 0 ? offsets[i] : offsets[i] - offsets[i - 1] - 1));
                moved.push_back(std::move(entries[i]));
            }
        }
        if (moved.size() != entries.size()) {
            notes_.push_back(std::to_string(entries.size() - moved.size()) +
                             " stack map frames of removed instructions are removed.");
        }
        // This gives a note and no error: the edit goes ahead, and the table is written without
        // that frame.
        for (std::size_t end : relocated_.SplitBranchEnds()) {
            notes_.push_back("A conditional branch was widened into a branch around goto_w: the StackMapTable needs a "
                             "frame at " + Offset(end) + ", which recomputing the frames gives.");
        }
        // The bytes are encoded now, while the closure is made, so Apply only has to assign them.
        changes_.push_back([&body, bytes = EncodeStackMapTable(moved)] { body.Bytes() = bytes; });
        return {};
    }

    // The frames that remain, written again from full frames: a compressed frame says its locals
    // relative to the one before it, which may be gone.
    std::optional<std::vector<StackMapEntry>> RewriteFrames(const std::vector<StackMapEntry>& entries,
                                                            const std::vector<std::size_t>& old_offsets,
                                                            const std::vector<std::size_t>& offsets,
                                                            const std::vector<bool>& kept, std::string& error) {
        // Full frames are counted from the method's implicit first frame, which follows from its
        // class, flags and descriptor. Without the owner there is nothing to start from.
        if (!owner_ || !owner_->method) {
            error = "Two stack map frames would stand at one offset, and the method they belong to is not known.";
            return std::nullopt;
        }
        // Every check first, with classes the pool lacks named by index 0; only when the frames
        // written must name such a class are their entries appended, as nothing can fail after.
        auto rewritten = RewriteFramesFrom(MissingClasses::kZero, entries, old_offsets, offsets, kept, error);
        // Returns a failure, or a result that needs no new class. In both cases the pool has not
        // grown.
        if (!rewritten || !NamesClassZero(*rewritten)) return rewritten;
        return RewriteFramesFrom(MissingClasses::kAppend, entries, old_offsets, offsets, kept, error);
    }

    // Index 0 never names a constant pool entry, so it can mark a missing class. The tag is
    // compared as well: an Uninitialized item for a `new` at offset 0 also has the value 0, but
    // does not match.
    static bool NamesClassZero(const std::vector<StackMapEntry>& entries) {
        const VerificationItem zero{VerificationTag::kObject, 0};
        return std::ranges::any_of(entries, [&](const StackMapEntry& entry) {
            return std::ranges::count(entry.locals, zero) + std::ranges::count(entry.stack, zero) > 0;
        });
    }

    std::optional<std::vector<StackMapEntry>> RewriteFramesFrom(MissingClasses missing,
                                                                const std::vector<StackMapEntry>& entries,
                                                                const std::vector<std::size_t>& old_offsets,
                                                                const std::vector<std::size_t>& offsets,
                                                                const std::vector<bool>& kept, std::string& error) {
        auto initial = InitialLocalsOf(pool_, owner_->this_class, *owner_->method, missing, code_.logger());
        if (!initial) {
            // The mode tells the causes apart: kZero adds nothing to the pool, so only the
            // descriptor can fail, and kAppend runs after that same descriptor has been read.
            error = missing == MissingClasses::kZero
                        ? "The method's descriptor cannot be read, so its stack map frames cannot be written again."
                        : "The constant pool is full: the classes the stack map frames name cannot be added.";
            return std::nullopt;
        }
        // Expanded before any frame is dropped, so that what a dropped frame said lives on in
        // later ones. If one frame adds an int local and the next says "same as before", the
        // second must still list the int when the first goes.
        auto frames = ExpandFrames(entries, *initial);
        if (!frames) {
            error = "The StackMapTable removes more locals than its frames have.";
            return std::nullopt;
        }
        std::vector<FullFrame> remaining;
        for (std::size_t i = 0; i < frames->size(); ++i) {
            // Skipped before its items are mapped: a frame that goes may hold an object whose
            // `new` is removed without stopping the edit.
            if (!kept[i]) continue;
            FullFrame& frame = (*frames)[i];
            for (auto* items : {&frame.locals, &frame.stack}) {
                if (error = MapUninitializedItems(*items, old_offsets[i]); !error.empty()) return std::nullopt;
            }
            frame.offset = offsets[i];
            remaining.push_back(std::move(frame));
        }
        // Each frame is compressed against the one now before it, the first against the initial
        // locals, so no result leans on a dropped frame.
        return CompressFrames(remaining, *initial);
    }

    // The CLDC StackMap: each frame full, at an absolute offset.
    std::string PlanCldcStackMap(CAttrStackMap& table) {
        // The new values of one frame, kept beside the table so that nothing in it changes before
        // Apply.
        struct Moved {
            std::uint16_t offset;
            std::vector<std::pair<VerificationTypeWithIndex*, std::uint16_t>> uninitialized;
        };
        std::vector<Moved> frames;
        std::string error;
        for (std::size_t i = 0; i < table.items().size(); ++i) {
            stack_map_frame_cldc& frame = *table.items()[i];
            auto offset = Map(frame.Offset(), "The StackMap frame " + std::to_string(i), error);
            if (!offset) return error;
            Moved moved{*offset, {}};
            for (auto* types : {&frame.Locals(), &frame.Stack()}) {
                for (auto& type : *types) {
                    auto* with_index = dynamic_cast<VerificationTypeWithIndex*>(type.get());
                    // Only for an Uninitialized type is the second value a code offset. Any other
                    // index stays as it is.
                    if (!with_index || with_index->Value() != kVerificationUninitialized) continue;
                    // The value is put in a temporary item to share the check of MapUninitialized.
                    // The type itself gets its new offset in Apply.
                    VerificationItem item{VerificationTag::kUninitialized, with_index->Second()};
                    if (error = MapUninitialized(item, frame.Offset()); !error.empty()) return error;
                    moved.uninitialized.emplace_back(with_index, item.value);
                }
            }
            frames.push_back(std::move(moved));
        }
        changes_.push_back([this, &table, frames] {
            auto& items = table.items();
            std::size_t kept = 0;
            for (std::size_t i = 0; i < items.size(); ++i) {
                // As in the StackMapTable, the later of two frames at one offset stays. Since each
                // frame is full and its offset absolute, those that follow need no rewriting.
                const bool collides = i + 1 < items.size() && frames[i + 1].offset == frames[i].offset;
                if (frames[i].offset == NewSize() || collides) continue;
                items[i]->SetOffset(frames[i].offset);
                for (auto [type, offset] : frames[i].uninitialized) type->SetSecond(offset);
                items[kept++] = std::move(items[i]);
            }
            items.resize(kept);
        });
        return {};
    }

    std::string PlanTypeAnnotations(CAttrUnknown& body, std::string_view name) {
        // An annotation on a catch clause names its exception table entry by index, so it needs
        // `exception_indexes_` as PlanExceptionTable filled it, besides the moved offsets.
        MovedTypeAnnotations moved = MoveTypeAnnotations(body.Bytes(), relocated_, exception_indexes_);
        if (!moved.error.empty()) return "The " + std::string(name) + " of the code cannot be read: " + moved.error + ".";
        if (moved.removed > 0) {
            notes_.push_back(std::to_string(moved.removed) + " of the " + std::string(name) +
                             " were on removed code: they are removed.");
        }
        changes_.push_back([&body, bytes = std::move(moved.body)] { body.Bytes() = bytes; });
        return {};
    }

    CAttrCode& code_;
    ConstantPool& pool_;
    RelocatedCode relocated_;
    // A copy of the size, as Apply moves the code out of `relocated_`. It is initialized from that
    // member and so has to be declared after it.
    const std::size_t new_size_;
    const CodeOwner* owner_;
    // Each old exception table entry's new index; none for one that is removed.
    std::vector<std::optional<std::uint16_t>> exception_indexes_;
    // The closures hold references to the bodies of the attributes, so none of these may be
    // removed between Prepare and Apply.
    std::vector<std::function<void()>> changes_;
    std::vector<std::string> notes_;
};

}  // namespace

MethodEditResult SpliceInstructions(CAttrCode& code, ConstantPool& pool, std::size_t offset, std::size_t removed,
                                    std::span<const std::uint8_t> instructions, SplicePlace place,
                                    const CodeOwner* owner) {
    // Works out the new code beside the old: `code` itself is changed only by Apply.
    CodeRelocation relocation = SpliceCode(code.Code(), {offset, removed, instructions, place});
    if (!relocation.relocated) return {false, relocation.error, {}};
    SplicePlan plan(code, pool, std::move(*relocation.relocated), owner);
    // A failure returns the reason alone. Notes gathered before it are dropped with the plan, as
    // they tell of changes that were not made.
    if (std::string error = plan.Prepare(); !error.empty()) return {false, error, {}};
    return {true, {}, plan.Apply()};
}

}  // namespace vel
