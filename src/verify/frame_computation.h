#pragma once
// Computing a method's StackMapTable from its code, as a compiler does after it has written the
// code: the types are inferred along every path (the verifier's type inference), references that
// meet are merged to their first common superclass through the hierarchy (a class no source
// provides is an error, never a guess of Object), and a frame is written at every branch target,
// exception handler and instruction after an unconditional branch, each in its smallest form.
// Code that no path reaches is replaced by nop ... athrow with a frame of its own (the exception
// table no longer covers it), as the JVM's type checker needs a frame there too. Only the method
// passed in changes (its code attribute; the constant pool gets the Class constants the frames
// name), so every other method keeps its bytes.

#include <cstddef>
#include <string>
#include <vector>

#include "model/class_file.h"
#include "verify/class_hierarchy.h"

namespace vel {

struct FrameComputation {
    bool ok = false;
    bool unknown_class = false;  // the error names a class that no source provides
    std::size_t offset = 0;      // where the error is
    // Why nothing was changed, in the verifier's words ("Bad type on operand stack",
    // "Unknown class com/x/Base").
    std::string error;
    // What else changed: "Unreachable code at 12 to 19 replaced by nop ... athrow",
    // "max_stack raised from 2 to 3".
    std::vector<std::string> notes;
};

// Writes the StackMapTable of the method at `method_index` (adding the attribute, and its name to
// the pool, when the method had none; removing it when no frame is needed). A class file before
// version 50 has no frames: nothing is done.
FrameComputation RecomputeFrames(CClassFile& klass, std::size_t method_index, const ClassHierarchy& hierarchy);

}  // namespace vel
