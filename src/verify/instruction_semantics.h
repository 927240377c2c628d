#pragma once
// What one instruction does to the types of the locals and the operand stack (JVMS 4.10.1.9),
// with the checks the JVM's verifier makes on the way: operand types, local variable numbers,
// max_stack, constant pool entries of the right kind, the rules of constructors (uninitialized
// objects, flagThisUninit) and the return type. The check of protected member access (JVMS
// 4.10.1.8) is left out: it needs the members of other classes, which a ClassHierarchy does not
// give, and it only refuses code that javac never writes.

#include "bytecode/instruction.h"
#include "verify/code_layout.h"
#include "verify/frame_state.h"
#include "verify/method_context.h"

namespace vel {

// Applies `instruction` to `frame`, which then holds the types after it (those every branch target
// of the instruction receives). jsr pushes the ReturnAddress of its subroutine; ret only checks its
// local (the caller decides where it goes). Throws VerifyFailure or UnknownClass.
void ExecuteInstruction(MethodContext& context, const CodeLayout& layout, const Instruction& instruction,
                        FrameState& frame);

}  // namespace vel
