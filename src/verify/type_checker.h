#pragma once
// Verification by type checking (JVMS 4.10.1), for class files of version 50 and later: one pass
// over the code in order, the types after each instruction compared with the StackMapTable's frame
// at every branch target, exception handler and instruction after an unconditional branch.

#include "verify/code_layout.h"
#include "verify/method_context.h"

namespace vel {

// Throws VerifyFailure (the JVM's reason and offset) or UnknownClass.
void TypeCheckMethod(MethodContext& context, const CodeLayout& layout);

}  // namespace vel
