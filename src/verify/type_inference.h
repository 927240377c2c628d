#pragma once
// Verification by type inference (JVMS 4.10.2): the types before every instruction found by
// data-flow from the method's start, merging at every place two paths meet (locals that disagree
// become Top, references their first common superclass; stacks must agree in height and kind).
// jsr and ret are followed as subroutines: after a ret, each caller continues with the subroutine's
// types for the locals the subroutine stores to and its own for the others. Used for class files
// before version 50 and to compute StackMapTable frames.

#include <cstddef>
#include <optional>
#include <vector>

#include "verify/code_layout.h"
#include "verify/frame_state.h"
#include "verify/method_context.h"

namespace vel {

struct InferredTypes {
    // For each instruction of the layout: the types before it; none when no path reaches it.
    std::vector<std::optional<FrameState>> before;
    std::size_t max_stack_used = 0;  // the most words the stack holds anywhere
};

// Throws VerifyFailure (the reason and offset) or UnknownClass.
InferredTypes InferTypes(MethodContext& context, const CodeLayout& layout);

}  // namespace vel
