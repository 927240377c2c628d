#pragma once
// The check before a class is saved: the methods whose code changed since the class was last
// saved go through the verifier, and a save the JVM would refuse is named (method, offset, reason)
// in one question with "Save anyway" and "Cancel". A verdict that depends on a class nobody
// provides does not stop a save; it is mentioned only beside a refusal.

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "model/class_file.h"
#include "verify/class_hierarchy.h"
#include "verify/class_verifier.h"

namespace vel {

// The positions of the methods of `now` whose code differs from that of the method of `saved`
// with the same name and descriptor (the Code attribute's bytes, so that its tables count too),
// and of those `saved` has none of. With no saved class, every method with code.
std::vector<std::size_t> MethodsWithChangedCode(const CClassFile& now, const CClassFile* saved);

struct SaveCheckResult {
    // The class's entry in a workspace ("com/x/Y.class"), which the question names; empty for the
    // one class of the window.
    std::u16string class_name;
    std::vector<MethodVerdict> refused;
    std::vector<MethodVerdict> unknown;

    bool Refused() const { return !refused.empty(); }
};

// The verdicts of the methods at `methods`.
SaveCheckResult CheckMethods(const CClassFile& klass, std::span<const std::size_t> methods,
                             const ClassHierarchy& hierarchy);

// The question's text: each refused method with its offset and the JVM's reason, the unknown
// verdicts after them, then what "Save anyway" does. Empty when nothing was refused.
std::u16string SaveCheckQuestion(const SaveCheckResult& result);
// The same for the classes a workspace saves together, each line naming its class.
std::u16string SaveCheckQuestion(std::span<const SaveCheckResult> classes);

// The classes the window's class is checked against: the workspace's classes as edited when one
// is open, the class alone otherwise, then the JDK's classes.
std::shared_ptr<const ClassHierarchy> WindowHierarchy(AppContext& context);

// Runs the check on the classes a save writes (the document's class; in a workspace every changed
// class) against their saved bytes, with the window's classes, and when the JVM would refuse one,
// asks. True when the save may go on: no code changed, nothing refused, or "Save anyway".
bool ConfirmSaveOfChangedCode(AppContext& context, OwnerWindow owner);

}  // namespace vel
