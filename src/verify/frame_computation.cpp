/*
 * Recomputes the StackMapTable of one method, and raises its max_stack where needed. Compute runs
 * type inference over the existing code, and ComputeWith turns the result into frames at the
 * offsets that need one. Code that inference did not reach has no types, so it is overwritten with
 * nop and athrow, cut out of the exception table and given a frame of its own. The new code,
 * handlers and entries are gathered in a ComputedCode, and RecomputeFrames writes them to the
 * method only after the computation has succeeded.
 */
#include "verify/frame_computation.h"

#include <algorithm>
#include <set>

#include "bytecode/opcode_table.h"
#include "bytecode/stack_map_table.h"
#include "model/attribute_bodies.h"
#include "model/code_attribute.h"
#include "model/constant_pool.h"
#include "verify/class_summary.h"
#include "verify/code_layout.h"
#include "verify/method_context.h"
#include "verify/stack_map_frames.h"
#include "verify/type_inference.h"
#include "verify/verify_failure.h"

namespace vel {
namespace {

constexpr std::uint16_t kFramesVersion = 50;
// The largest value that the two-byte max_stack of a Code attribute can hold.
constexpr std::size_t kMaxStackLimit = 65535;

// A run of instructions that no path reaches: the code [start, end).
struct DeadRange {
    std::size_t start = 0;
    std::size_t end = 0;
};

// An instruction without an inferred state before it was not reached. Neighbours are joined so
// that one frame serves the whole run: dead instructions of 3 bytes at 4 and 1 byte at 7 become
// the range [4, 8).
std::vector<DeadRange> DeadRanges(const CodeLayout& layout, const InferredTypes& types, std::size_t code_length) {
    std::vector<DeadRange> ranges;
    for (std::size_t i = 0; i < layout.instructions.size(); ++i) {
        if (types.before[i]) continue;
        const std::size_t start = layout.instructions[i].position;
        if (!ranges.empty() && ranges.back().end == start) {
            ranges.back().end = start + layout.instructions[i].bytes.size();
        } else {
            ranges.push_back({start, start + layout.instructions[i].bytes.size()});
        }
    }
    // FillDeadRange writes up to end - 1, so the end must not pass the code.
    for (DeadRange& range : ranges) range.end = std::min(range.end, code_length);
    return ranges;
}

// nop ... athrow over the range: the athrow takes the Throwable that the range's frame puts on the
// stack, so the range checks whatever its bytes were.
void FillDeadRange(std::vector<std::uint8_t>& code, const DeadRange& range) {
    // The range [4, 8) gets nop at 4, 5 and 6 and athrow at 7; a range of one byte is just the
    // athrow. The length does not change, so offsets elsewhere in the method stay valid.
    std::fill(code.begin() + static_cast<std::ptrdiff_t>(range.start),
              code.begin() + static_cast<std::ptrdiff_t>(range.end - 1), kOpNop);
    code[range.end - 1] = kOpAthrow;
}

// The exception table without the dead ranges: an entry that covers one is cut around it, one
// that covers nothing else is dropped (its handler then is only reached from elsewhere, or dead).
CAttrCode::ExceptionTable CutHandlers(const CAttrCode& code, const std::vector<DeadRange>& dead, CLogger* logger,
                                      const ConstantPool* pool) {
    CAttrCode::ExceptionTable table;
    for (const auto& entry : code.Exceptions()) {
        // Starts as the whole entry and is cut by one dead range after another. An entry [0, 20)
        // with dead code at [4, 8) ends as [0, 4) and [8, 20).
        std::vector<std::pair<std::size_t, std::size_t>> pieces{{entry->StartPc(), entry->EndPc()}};
        for (const DeadRange& range : dead) {
            std::vector<std::pair<std::size_t, std::size_t>> next;
            for (auto [start, end] : pieces) {
                // Ranges are half-open, so one that merely touches the piece leaves it whole.
                if (range.end <= start || range.start >= end) {
                    next.push_back({start, end});
                    continue;
                }
                if (start < range.start) next.push_back({start, range.start});
                if (range.end < end) next.push_back({range.end, end});
            }
            pieces = std::move(next);
        }
        // The pieces keep the handler and catch type and take the place of their entry, so the
        // order in which handlers are tried does not change. With no pieces left the entry
        // disappears.
        for (auto [start, end] : pieces) {
            table.push_back(std::make_unique<exception_entry>(
                logger, pool, static_cast<std::uint16_t>(start), static_cast<std::uint16_t>(end), entry->HandlerPc(),
                entry->CatchType()));
        }
    }
    return table;
}

// The offsets that need a frame: jump targets and handlers of the code that runs, the instruction
// after one that does not fall through, and the start of every dead range.
std::set<std::size_t> OffsetsNeedingFrames(const CodeLayout& layout, const InferredTypes& types,
                                   const CAttrCode::ExceptionTable& handlers, const std::vector<DeadRange>& dead) {
    // The set sorts the offsets and merges duplicates, such as a jump target that is also a
    // handler. The table stores each frame by its distance from the previous one, so frames must
    // come in rising order, one for each offset.
    std::set<std::size_t> offsets;
    for (std::size_t i = 0; i < layout.instructions.size(); ++i) {
        if (!types.before[i]) continue;
        const Instruction& instruction = layout.instructions[i];
        // The cast cannot meet a negative target, because ComputeWith reads the layout with the
        // jump check on.
        for (std::int64_t target : JumpTargets(instruction)) offsets.insert(static_cast<std::size_t>(target));
        const std::size_t next = instruction.position + instruction.bytes.size();
        // The last instruction has nothing after it, and a frame at the end of the code would
        // point at no instruction.
        if (!FallsThrough(instruction) && i + 1 < layout.instructions.size()) offsets.insert(next);
    }
    // These are the handlers after cutting, so an entry that was dropped asks for no frame.
    for (const auto& entry : handlers) offsets.insert(entry->HandlerPc());
    for (const DeadRange& range : dead) offsets.insert(range.start);
    return offsets;
}

struct ComputedCode {
    std::vector<std::uint8_t> code;
    CAttrCode::ExceptionTable handlers;
    std::vector<StackMapEntry> entries;
    std::size_t max_stack = 0;
    std::vector<std::string> notes;
};

ComputedCode ComputeWith(MethodContext& context, CClassFile& klass, CAttrCode& code, TypeLattice& lattice) {
    const CodeLayout layout = ReadCodeLayout(code);
    for (const Instruction& instruction : layout.instructions) {
        const std::uint8_t opcode = OpcodeOf(instruction);
        // Type checking against a StackMapTable has no way to accept subroutines, so no frames
        // could help such a method. The loop looks at unreached instructions as well.
        if (opcode == kOpJsr || opcode == kOpJsrW || opcode == kOpRet) {
            Refuse(instruction.position, opcode == kOpRet ? "Bad instruction: a9" : "Bad instruction: a8");
        }
    }
    const InferredTypes types = InferTypes(context, layout);
    ComputedCode computed;
    // Works on a copy: the layout's instructions view the original bytes and are still needed
    // below.
    computed.code = code.Code();
    const std::vector<DeadRange> dead = DeadRanges(layout, types, computed.code.size());
    for (const DeadRange& range : dead) {
        FillDeadRange(computed.code, range);
        computed.notes.push_back("Unreachable code at " + std::to_string(range.start) + " to " +
                                 std::to_string(range.end - 1) + " replaced by nop ... athrow");
    }
    computed.handlers = CutHandlers(code, dead, code.logger(), &klass.Pool());
    // The frame of a dead range holds one Throwable, so a method with dead code needs a stack of
    // at least 1 even if its live code uses none.
    computed.max_stack = std::max<std::size_t>(types.max_stack_used, dead.empty() ? 0 : 1);

    ClassConstants classes(klass.Pool(), lattice);
    const FrameState initial = InitialFrame(context);
    auto initial_items = LocalItems(initial, classes);
    // The table's first frame is read against the descriptor's locals, not the Top after them.
    while (initial_items && !initial_items->empty() && initial_items->back().tag == VerificationTag::kTop) {
        initial_items->pop_back();
    }
    FrameState dead_frame;
    // Top claims nothing about a local, and the athrow that ends the range needs none; its only
    // demand is the Throwable on the stack.
    dead_frame.locals.assign(code.MaxLocals(), VType::Top());
    dead_frame.stack.push_back(lattice.Reference("java/lang/Throwable"));
    std::vector<FullFrame> frames;
    for (std::size_t offset : OffsetsNeedingFrames(layout, types, computed.handlers, dead)) {
        const auto index = layout.IndexAt(offset);
        // An offset that inference did not reach, such as the start of a dead range, takes the
        // frame made for dead code.
        const FrameState& frame = index && types.before[*index] ? *types.before[*index] : dead_frame;
        auto locals = LocalItems(frame, classes);
        auto stack = StackItems(frame, classes);
        if (!locals || !stack || !initial_items) Refuse(offset, "The constant pool is full");
        frames.push_back({offset, std::move(*locals), std::move(*stack)});
    }
    // The initial locals are passed along because the first entry is expressed as a change from
    // the method's implicit frame at its start.
    computed.entries = CompressFrames(frames, *initial_items);
    return computed;
}

// Throws VerifyFailure, kUnknown for a class that no source provides.
ComputedCode Compute(CClassFile& klass, std::size_t method_index, CAttrCode& code, TypeLattice& lattice) {
    MethodContext context(klass, method_index, code, lattice);
    // Lifts the declared limit during inference, so code that needs more stack than the method
    // declares is measured instead of refused.
    context.max_stack = kMaxStackLimit;
    try {
        return ComputeWith(context, klass, code, lattice);
    } catch (const UnknownClass& unknown) {
        throw VerifyFailure{Verdict::kUnknown, context.offset, "Unknown class " + unknown.name};
    }
}

void WriteStackMapTable(CAttrCode& code, ConstantPool& pool, const std::vector<StackMapEntry>& entries) {
    const std::uint16_t name = FindUtf8(pool, std::u16string_view(u"StackMapTable"));
    // A method that needs no frames loses its old table, whose frames describe the code as it was
    // before.
    if (entries.empty()) {
        std::erase_if(code.Attributes(), [&](const auto& attribute) {
            const CONSTANT_Utf8_info* text = Utf8At(pool, attribute->NameIndex());
            return text && text->String() == kStackMapTableName;
        });
        return;
    }
    std::vector<std::uint8_t> body = EncodeStackMapTable(entries);
    for (auto& attribute : code.Attributes()) {
        const CONSTANT_Utf8_info* text = Utf8At(pool, attribute->NameIndex());
        if (text && text->String() == kStackMapTableName) {
            // Replacing the body in place keeps the attribute's position and name index, and
            // leaves the pool as it is.
            attribute->SetBody(std::make_unique<CAttrUnknown>(code.logger(), body));
            return;
        }
    }
    // The name is added to the pool only when no entry for it was found, and only on this path,
    // where a new attribute is really made.
    const std::uint16_t name_index = name ? name : FindOrAddUtf8(pool, std::u16string_view(u"StackMapTable"), code.logger());
    code.Attributes().push_back(std::make_unique<attribute_info>(
        code.logger(), &pool, name_index, std::make_unique<CAttrUnknown>(code.logger(), body)));
}

}  // namespace

FrameComputation RecomputeFrames(CClassFile& klass, std::size_t method_index, const ClassHierarchy& hierarchy) {
    FrameComputation result;
    if (method_index >= klass.Methods().size()) {
        result.error = "No method " + std::to_string(method_index);
        return result;
    }
    CAttrCode* code = FindCodeAttribute(*klass.Methods()[method_index]);
    if (!code) {
        result.error = "The method has no code";
        return result;
    }
    if (klass.MajorVersion() < kFramesVersion) {
        // Counts as success, with the method left unchanged.
        result.ok = true;
        result.notes.push_back("Class files before version 50 have no StackMapTable");
        return result;
    }
    TypeLattice lattice(hierarchy, SummaryOf(klass));
    ComputedCode computed;
    try {
        computed = Compute(klass, method_index, *code, lattice);
    } catch (const VerifyFailure& failure) {
        // Lets the caller tell a class missing from the hierarchy from code that is itself
        // refused. On either failure the method's code, exception table and max_stack have not
        // been touched.
        result.unknown_class = failure.verdict == Verdict::kUnknown;
        result.offset = failure.offset;
        result.error = failure.reason;
        return result;
    }
    // max_stack is raised but never lowered: a declared 2 with 4 computed becomes 4, while a
    // declared 5 stays 5. The note is written first because it quotes the old value.
    if (computed.max_stack > code->MaxStack()) {
        computed.notes.push_back("max_stack raised from " + std::to_string(code->MaxStack()) + " to " +
                                 std::to_string(computed.max_stack));
        code->SetMaxStack(static_cast<std::uint16_t>(computed.max_stack));
    }
    // Code, exception table and frames belong together: the new handlers skip the dead ranges, and
    // the new frames expect the athrow that now ends each of them. Replacing just one would leave
    // a method that does not verify.
    code->Code() = std::move(computed.code);
    code->Exceptions() = std::move(computed.handlers);
    WriteStackMapTable(*code, klass.Pool(), computed.entries);
    result.ok = true;
    result.notes = std::move(computed.notes);
    return result;
}

}  // namespace vel
