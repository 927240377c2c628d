#pragma once
// The rules on frames that type checking and type inference share: whether one frame is
// assignable to another (JVMS 4.10.1.4 frameIsAssignable), the frame an exception handler receives,
// and the catch types of the exception table.

#include <cstddef>

#include "verify/code_layout.h"
#include "verify/frame_state.h"
#include "verify/method_context.h"

namespace vel {

// Same stack height, every local and stack word assignable, and flagThisUninit only where the
// target has it too. Throws UnknownClass.
bool FrameIsAssignable(TypeLattice& lattice, const FrameState& from, const FrameState& to);

// The type each handler catches (Throwable for catch_type 0), checked to be a subclass of
// Throwable. Throws VerifyFailure or UnknownClass.
std::vector<VType> CatchTypes(MethodContext& context, const CodeLayout& layout);

// FrameIsAssignable(HandlerFrame(from, catch_type), to) without building that frame.
bool HandlerFrameIsAssignable(TypeLattice& lattice, const FrameState& from, VType catch_type, const FrameState& to);

// The frame a handler starts with when the instruction with `frame` throws: the same locals and
// flag, the exception alone on the stack.
FrameState HandlerFrame(const FrameState& frame, VType catch_type);

// Whether the instruction at `offset` lies in the handler's range.
inline bool Covers(const HandlerEntry& handler, std::size_t offset) {
    return offset >= handler.start && offset < handler.end;
}

}  // namespace vel
