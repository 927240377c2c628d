#pragma once
// Checking the methods of a class as the JVM's verifier does before it links the class: by type
// checking against the StackMapTable for class files of version 50 and later (JVMS 4.10.1), by
// type inference for older ones (JVMS 4.10.2). Facts about other classes come from a
// ClassHierarchy; a check that needs a class no source provides gives kUnknown, never a guess.

#include <cstddef>
#include <string>
#include <vector>

#include "model/class_file.h"
#include "verify/class_hierarchy.h"

namespace vel {

enum class Verdict {
    kPassed,
    kRefused,  // the JVM would throw VerifyError (or ClassFormatError for the code's structure)
    kUnknown,  // passing depends on a class that no source provides
};

struct MethodVerdict {
    std::size_t method_index = 0;  // position in the class's method list
    std::string method;            // name and descriptor, "main([Ljava/lang/String;)V"
    Verdict verdict = Verdict::kPassed;
    std::size_t offset = 0;  // the code offset the reason is about (kRefused, kUnknown)
    // In the JVM's own terms: "Expecting a stackmap frame at branch target 9",
    // "Bad type on operand stack", "Unknown class com/x/Base" for kUnknown.
    std::string reason;
};

// Every method of the class that has code, in method order. Abstract and native methods are
// checked for having no code.
std::vector<MethodVerdict> VerifyClass(const CClassFile& klass, const ClassHierarchy& hierarchy);

// The method at `method_index` of the class alone.
MethodVerdict VerifyMethod(const CClassFile& klass, std::size_t method_index, const ClassHierarchy& hierarchy);

}  // namespace vel
