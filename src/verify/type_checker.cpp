/*
 * Verifies a method in a single pass over its instructions, using the declared stack map frames
 * instead of computing merges. Run first loads the frames, the instruction-to-frame index and the
 * catch types, which the branch and handler checks then read. One current state is carried from
 * instruction to instruction, checked against a declared frame wherever control can arrive, and
 * replaced by that frame when the pass reaches it. The first mismatch ends the check through
 * Refuse.
 */
#include "verify/type_checker.h"

#include <string>

#include "bytecode/opcode_table.h"
#include "verify/frame_rules.h"
#include "verify/instruction_semantics.h"
#include "verify/stack_map_frames.h"
#include "verify/verify_failure.h"

namespace vel {
namespace {

class TypeChecker {
public:
    TypeChecker(MethodContext& context, const CodeLayout& layout) : context_(context), layout_(layout) {}

    void Run() {
        const FrameState initial = InitialFrame(context_);
        frames_ = ReadStackMapFrames(context_, layout_, initial);
        frame_at_.assign(layout_.instructions.size(), -1);
        for (std::size_t i = 0; i < frames_.size(); ++i) {
            // ReadStackMapFrames has refused offsets that are not instructions, so the lookup has
            // a result here.
            frame_at_[*layout_.IndexAt(frames_[i].offset)] = static_cast<int>(i);
        }
        catch_types_ = CatchTypes(context_, layout_);
        FrameState current = initial;
        // The first instruction is entered with the initial frame, so it needs no declared one.
        bool falls_in = true;
        for (std::size_t index = 0; index < layout_.instructions.size(); ++index) {
            const Instruction& instruction = layout_.instructions[index];
            const std::size_t offset = instruction.position;
            context_.offset = offset;
            if (frame_at_[index] >= 0) {
                const FrameState& frame = frames_[static_cast<std::size_t>(frame_at_[index])].frame;
                // After an instruction that does not fall through, `current` describes a path that
                // does not lead here, so it is not compared.
                if (falls_in && !FrameIsAssignable(context_.lattice, current, frame)) {
                    Refuse(offset, "Instruction type does not match stack map");
                }
                // Checking goes on from the declared frame, even where it says less than the
                // computed state, because other paths into this place promise no more than that.
                current = frame;
            } else if (!falls_in) {
                Refuse(offset, "Expecting a stack map frame");
            }
            const std::uint8_t opcode = OpcodeOf(instruction);
            if (opcode == kOpJsr || opcode == kOpJsrW || opcode == kOpRet) {
                Refuse(offset, opcode == kOpRet ? "Bad instruction: a9" : "Bad instruction: a8");
            }
            // An exception can leave the instruction before it has any effect, so handlers must
            // accept the state from before it runs.
            CheckHandlers(offset, current);
            ExecuteInstruction(context_, layout_, instruction, current);
            // A store changes locals that a handler sees. If istore_1 overwrites a reference that
            // the handler's frame expects in local 1, only this second check finds it.
            if (IsLocalStore(opcode)) CheckHandlers(offset, current);
            // Targets get the state after execution: the int that ifeq tests is already popped.
            for (std::int64_t target : JumpTargets(instruction)) CheckBranch(offset, target, current);
            falls_in = FallsThrough(instruction);
        }
        if (falls_in) Refuse(layout_.instructions.back().position, "Control flow falls through code end");
    }

private:
    // Null stands both for an offset that is no instruction and for an instruction without a
    // frame.
    const FrameState* FrameAt(std::int64_t offset) const {
        auto index = layout_.IndexAt(offset);
        if (!index || frame_at_[*index] < 0) return nullptr;
        return &frames_[static_cast<std::size_t>(frame_at_[*index])].frame;
    }

    void CheckBranch(std::size_t offset, std::int64_t target, const FrameState& current) {
        const FrameState* frame = FrameAt(target);
        if (!frame) Refuse(offset, "Expecting a stackmap frame at branch target " + std::to_string(target));
        if (!FrameIsAssignable(context_.lattice, current, *frame)) {
            Refuse(offset, "Inconsistent stackmap frames at branch target " + std::to_string(target));
        }
    }

    // Each covering entry is checked, even when an earlier one covers the same offset.
    // catch_types_ runs parallel to the handlers, hence the shared index.
    void CheckHandlers(std::size_t offset, const FrameState& current) {
        for (std::size_t i = 0; i < layout_.handlers.size(); ++i) {
            const HandlerEntry& handler = layout_.handlers[i];
            if (!Covers(handler, offset)) continue;
            const FrameState* frame = FrameAt(handler.handler);
            if (!frame) Refuse(offset, "Expecting a stackmap frame at branch target " + std::to_string(handler.handler));
            if (!HandlerFrameIsAssignable(context_.lattice, current, catch_types_[i], *frame)) {
                Refuse(offset, "Stack map does not match the one at exception handler " + std::to_string(handler.handler));
            }
        }
    }

    MethodContext& context_;
    const CodeLayout& layout_;
    std::vector<OffsetFrame> frames_;
    std::vector<int> frame_at_;  // per instruction: its frame in frames_, or -1
    std::vector<VType> catch_types_;
};

}  // namespace

void TypeCheckMethod(MethodContext& context, const CodeLayout& layout) { TypeChecker(context, layout).Run(); }

}  // namespace vel
