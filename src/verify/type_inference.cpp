/*
 * Computes the types before each reachable instruction with a work list. Run seeds instruction 0
 * and then steps queued instructions until none is left. Step executes an instruction on a copy of
 * its recorded frame, and Reach merges the outcome into the successors, queueing those whose types
 * changed. Return does the same for a ret, whose successors are known only from the jsr
 * instructions that call its subroutine. The frames in result_.before are both the working state
 * and the answer.
 */
#include "verify/type_inference.h"

#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <string>

#include "bytecode/opcode_table.h"
#include "verify/frame_rules.h"
#include "verify/instruction_semantics.h"
#include "verify/verify_failure.h"

namespace vel {
namespace {

class Inference {
public:
    Inference(MethodContext& context, const CodeLayout& layout) : context_(context), layout_(layout) {}

    InferredTypes Run() {
        // The tables are sized and filled before the first Reach, which indexes `before` and
        // queued_ and starts the flow that reads callers_ and catch_types_.
        result_.before.assign(layout_.instructions.size(), std::nullopt);
        queued_.assign(layout_.instructions.size(), false);
        catch_types_ = CatchTypes(context_, layout_);
        FindCallers();
        Reach(0, InitialFrame(context_), 0);
        while (!work_.empty()) {
            const std::size_t index = work_.front();
            work_.pop_front();
            // Cleared before Step, so that an instruction that changes its own input, as in a
            // one-instruction loop, can be queued again.
            queued_[index] = false;
            Step(index);
        }
        // A member is not moved from implicitly; the move avoids copying every frame but empties
        // this object, so Run works once per Inference.
        return std::move(result_);
    }

private:
    // Groups the jsr instructions by the offset they call: those at indexes 4 and 9 that both call
    // offset 20 give callers_[20] = {4, 9}. Unreachable ones are listed too; Return skips them.
    void FindCallers() {
        for (std::size_t index = 0; index < layout_.instructions.size(); ++index) {
            const Instruction& instruction = layout_.instructions[index];
            if (IsJsr(OpcodeOf(instruction))) callers_[static_cast<std::size_t>(JumpTargets(instruction).front())].push_back(index);
        }
    }

    void Step(std::size_t index) {
        const Instruction& instruction = layout_.instructions[index];
        const std::size_t offset = instruction.position;
        context_.offset = offset;
        // A copy, because the recorded frame must stay the state before the instruction: later
        // merges compare with it and Return reads a jsr's. It is set, since Reach fills it before
        // queueing.
        FrameState frame = *result_.before[index];
        // An exception leaves the instruction before its effect is complete, so the handlers see
        // the locals as they were before it.
        ReachHandlers(offset, frame);
        const std::uint8_t opcode = OpcodeOf(instruction);
        ExecuteInstruction(context_, layout_, instruction, frame);
        result_.max_stack_used = std::max(result_.max_stack_used, frame.stack.size());
        // The handlers must also accept the stored type. Without this call they would miss it when
        // the store is the last instruction of the protected range.
        if (IsLocalStore(opcode)) ReachHandlers(offset, frame);
        if (opcode == kOpRet) {
            Return(index, frame);
            return;
        }
        for (std::int64_t target : JumpTargets(instruction)) Reach(*layout_.IndexAt(target), frame, offset);
        // A second jsr may bring types that change nothing inside the subroutine. Its ret would
        // then not be queued by any merge, and the code after this jsr would stay unreached.
        if (IsJsr(opcode)) {
            // A caller that arrives after the subroutine already returned continues from its rets.
            for (std::size_t ret : ret_sites_[static_cast<std::size_t>(JumpTargets(instruction).front())]) Queue(ret);
        }
        if (FallsThrough(instruction)) {
            // Checked only for instructions that are stepped, so unreachable code at the end is
            // not refused here.
            if (index + 1 >= layout_.instructions.size()) Refuse(offset, "Falling off the end of the code");
            Reach(index + 1, frame, offset);
        }
    }

    // Passes the frame to every handler that covers the offset, not just the first, as the thrown
    // class is not known. The index i pairs a handler with its entry in catch_types_.
    void ReachHandlers(std::size_t offset, const FrameState& frame) {
        for (std::size_t i = 0; i < layout_.handlers.size(); ++i) {
            const HandlerEntry& handler = layout_.handlers[i];
            if (Covers(handler, offset)) Reach(*layout_.IndexAt(handler.handler), HandlerFrame(frame, catch_types_[i]), offset);
        }
    }

    // After ret in the subroutine its ReturnAddress names: every caller goes on after its jsr.
    void Return(std::size_t index, const FrameState& frame) {
        const std::size_t local = *LocalVariableIndex(layout_.instructions[index]);
        // The data is a subroutine offset only if the local holds a ReturnAddress;
        // ExecuteInstruction has already run on this frame.
        const std::size_t subroutine = frame.locals[local].data;
        ret_sites_[subroutine].insert(index);
        const std::vector<bool>& written = WrittenBy(subroutine);
        for (std::size_t caller : callers_[subroutine]) {
            // A caller without a frame has not been reached yet; when it is, Step queues this ret
            // again. A jsr that ends the code has no instruction to continue at.
            if (!result_.before[caller] || caller + 1 >= layout_.instructions.size()) continue;
            FrameState next = *result_.before[caller];
            for (std::size_t i = 0; i < next.locals.size(); ++i) {
                // If the subroutine stores only to local 2, local 1 keeps this caller's type even
                // when merging the callers made it Top inside the subroutine.
                if (written[i]) next.locals[i] = frame.locals[i];
            }
            // Mixing two frames can split a pair. With a caller's Long in locals 1 and 2 and a
            // subroutine that stores an int to 2, local 1 would still say Long, so it becomes Top.
            for (std::size_t i = 0; i + 1 < next.locals.size(); ++i) {
                if (next.locals[i].IsWide() && next.locals[i + 1].kind != TypeKind::kTop) next.locals[i] = VType::Top();
            }
            next.stack = frame.stack;
            next.this_uninit = frame.this_uninit;
            Reach(caller + 1, next, layout_.instructions[index].position);
        }
    }

    // The locals that the instructions of the subroutine (and the subroutines it calls) store to.
    const std::vector<bool>& WrittenBy(std::size_t subroutine) {
        // The answer depends on the code alone, not on types, so it is computed once per
        // subroutine. The entry stays empty until the walk below is finished.
        auto [entry, added] = written_.try_emplace(subroutine);
        if (!added) return entry->second;
        std::vector<bool> written(context_.code.MaxLocals(), false);
        std::vector<bool> seen(layout_.instructions.size(), false);
        std::vector<std::size_t> pending{*layout_.IndexAt(subroutine)};
        while (!pending.empty()) {
            const std::size_t index = pending.back();
            pending.pop_back();
            if (seen[index]) continue;
            seen[index] = true;
            const Instruction& instruction = layout_.instructions[index];
            const std::uint8_t opcode = OpcodeOf(instruction);
            if (IsLocalStore(opcode)) {
                const std::size_t local = *LocalVariableIndex(instruction);
                // lstore, dstore and their short forms fill two locals: lstore_1 (0x40) marks 1
                // and 2.
                const bool wide = opcode == 0x37 || opcode == 0x39 || (opcode >= 0x3F && opcode <= 0x42) ||
                                  (opcode >= 0x47 && opcode <= 0x4A);
                for (std::size_t i = local; i < local + (wide ? 2 : 1) && i < written.size(); ++i) written[i] = true;
            }
            if (opcode == kOpRet) continue;
            for (std::int64_t target : JumpTargets(instruction)) pending.push_back(*layout_.IndexAt(target));
            // Code after an inner jsr still belongs to this subroutine, so the walk goes on there
            // as well as at the jsr's target.
            if ((FallsThrough(instruction) || IsJsr(opcode)) && index + 1 < layout_.instructions.size()) {
                pending.push_back(index + 1);
            }
        }
        entry->second = std::move(written);
        return entry->second;
    }

    void Queue(std::size_t index) {
        if (!queued_[index]) {
            queued_[index] = true;
            work_.push_back(index);
        }
    }

    // Merges `incoming` into the types before the instruction `index`, queueing it when they change.
    void Reach(std::size_t index, const FrameState& incoming, std::size_t from_offset) {
        std::optional<FrameState>& before = result_.before[index];
        if (!before) {
            before = incoming;
            Queue(index);
            return;
        }
        if (before->stack.size() != incoming.stack.size()) {
            Refuse(from_offset, "Inconsistent stack height " + std::to_string(incoming.stack.size()) +
                                    " != " + std::to_string(before->stack.size()));
        }
        bool changed = false;
        TypeLattice& lattice = context_.lattice;
        for (std::size_t i = 0; i < before->stack.size(); ++i) {
            const VType merged = lattice.Merge(before->stack[i], incoming.stack[i]);
            // Top on both sides is the second word of a Long or Double and agrees. Any other Top
            // comes from kinds that cannot meet, such as Integer and Float.
            if (merged.kind == TypeKind::kTop && !(before->stack[i].kind == TypeKind::kTop &&
                                                   incoming.stack[i].kind == TypeKind::kTop)) {
                Refuse(from_offset, "Mismatched stack types");
            }
            changed |= merged != before->stack[i];
            before->stack[i] = merged;
        }
        for (std::size_t i = 0; i < before->locals.size(); ++i) {
            // Unlike stack words, locals that disagree are no error: they become Top. Both frames
            // must have the same number of locals.
            const VType merged = lattice.Merge(before->locals[i], incoming.locals[i]);
            changed |= merged != before->locals[i];
            before->locals[i] = merged;
        }
        // The flag only goes from false to true, so one path on which it is set is enough.
        if (incoming.this_uninit && !before->this_uninit) {
            before->this_uninit = true;
            changed = true;
        }
        // Queueing only on a change is what lets loops in the code come to rest.
        if (changed) Queue(index);
    }

    MethodContext& context_;
    const CodeLayout& layout_;
    InferredTypes result_;
    // True exactly for the indexes in work_, which keeps an instruction from being queued twice.
    std::vector<bool> queued_;
    std::deque<std::size_t> work_;
    std::vector<VType> catch_types_;
    std::map<std::size_t, std::vector<std::size_t>> callers_;  // subroutine offset -> its jsr instructions
    // A set, because the same ret is stepped again whenever its types change.
    std::map<std::size_t, std::set<std::size_t>> ret_sites_;   // subroutine offset -> rets reached in it
    std::map<std::size_t, std::vector<bool>> written_;
};

}  // namespace

InferredTypes InferTypes(MethodContext& context, const CodeLayout& layout) { return Inference(context, layout).Run(); }

}  // namespace vel
