/*
 * Decides whether one frame may flow into another, and derives what an exception handler sees from
 * the frame of an instruction it covers. Both assignability checks share one comparison of the
 * locals and the uninitialized-this flag, and differ in how they treat the stack. CatchTypes turns
 * the exception table into a vector parallel to layout.handlers.
 */
#include "verify/frame_rules.h"

#include <string>

#include "verify/verify_failure.h"

namespace vel {

namespace {

bool LocalsAreAssignable(TypeLattice& lattice, const FrameState& from, const FrameState& to) {
    if (from.locals.size() != to.locals.size()) return false;
    // Refused in one direction only: with the flag lost, a constructor could go on as if super()
    // had run.
    if (from.this_uninit && !to.this_uninit) return false;
    for (std::size_t i = 0; i < from.locals.size(); ++i) {
        if (!lattice.IsAssignable(from.locals[i], to.locals[i])) return false;
    }
    return true;
}

}  // namespace

bool HandlerFrameIsAssignable(TypeLattice& lattice, const FrameState& from, VType catch_type, const FrameState& to) {
    // The stack of `from` is not looked at, since a throw discards it. The size test comes first
    // so that stack[0] exists.
    return to.stack.size() == 1 && lattice.IsAssignable(catch_type, to.stack[0]) && LocalsAreAssignable(lattice, from, to);
}

bool FrameIsAssignable(TypeLattice& lattice, const FrameState& from, const FrameState& to) {
    if (from.stack.size() != to.stack.size() || !LocalsAreAssignable(lattice, from, to)) return false;
    for (std::size_t i = 0; i < from.stack.size(); ++i) {
        if (!lattice.IsAssignable(from.stack[i], to.stack[i])) return false;
    }
    return true;
}

std::vector<VType> CatchTypes(MethodContext& context, const CodeLayout& layout) {
    const VType throwable = context.lattice.Reference("java/lang/Throwable");
    std::vector<VType> types;
    types.reserve(layout.handlers.size());
    for (const HandlerEntry& handler : layout.handlers) {
        if (handler.catch_type == 0) {
            types.push_back(throwable);
            continue;
        }
        // Set before the lattice is asked, as its calls take no offset of their own.
        context.offset = handler.handler;
        auto name = ClassNameAt(context.pool, handler.catch_type);
        if (!name) Refuse(handler.handler, "Illegal type at constant pool entry " + std::to_string(handler.catch_type));
        const VType type = context.lattice.Reference(*name);
        if (!context.lattice.IsAssignable(type, throwable)) {
            Refuse(handler.handler,
                   "Catch type is not a subclass of Throwable in exception handler " + std::to_string(handler.handler));
        }
        types.push_back(type);
    }
    return types;
}

FrameState HandlerFrame(const FrameState& frame, VType catch_type) {
    FrameState handler;
    handler.locals = frame.locals;
    handler.stack.push_back(catch_type);
    handler.this_uninit = frame.this_uninit;
    return handler;
}

}  // namespace vel
