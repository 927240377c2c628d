#pragma once
// How the verifier's parts stop a method's check: the first fault found ends it, as in the JVM, so
// the parts throw this and the method's entry point turns it into the method's verdict.

#include <cstddef>
#include <string>

#include "verify/class_verifier.h"

namespace vel {

struct VerifyFailure {
    Verdict verdict = Verdict::kRefused;
    std::size_t offset = 0;
    std::string reason;
};

// A refusal at `offset`, in the JVM's words.
[[noreturn]] inline void Refuse(std::size_t offset, std::string reason) {
    throw VerifyFailure{Verdict::kRefused, offset, std::move(reason)};
}

}  // namespace vel
