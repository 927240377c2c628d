#pragma once
// The types of the locals and the operand stack before an instruction, one VType per word, and
// flagThisUninit (JVMS 4.10.1.4): set in a constructor until it calls this() or super().

#include <vector>

#include "verify/verification_type.h"

namespace vel {

struct FrameState {
    std::vector<VType> locals;  // always max_locals words
    std::vector<VType> stack;
    bool this_uninit = false;

    bool operator==(const FrameState&) const = default;
};

}  // namespace vel
