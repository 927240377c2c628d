#pragma once
// How far one half of the restoration got. A partial run leaves a class that loads, with part of
// its debug information; it is never reported as a full success.

namespace vel {

enum class RestoreResult {
    kFailed,    // stopped; the command line does not save the class
    kPartial,   // done, but some tables or entries could not be made (said in the messages)
    kComplete,
};

}  // namespace vel
