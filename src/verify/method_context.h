#pragma once
// What the checks of one method share: the class and its constant pool, the method's name, flags
// and descriptor as verification types, its Code attribute and the lattice that relates types.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/class_file.h"
#include "model/code_attribute.h"
#include "verify/frame_state.h"
#include "verify/type_lattice.h"

namespace vel {

struct MethodSignature {
    std::vector<VType> arguments;  // one per value (a long is one)
    std::optional<VType> result;   // none for void
};

// The types of a method descriptor; none when it is malformed.
std::optional<MethodSignature> ParseMethodDescriptor(TypeLattice& lattice, std::string_view descriptor);

// The name of the CONSTANT_Class at `index` (an internal name or an array descriptor); none when the
// index leads to no Class with a Utf8 name.
std::optional<std::string_view> ClassNameAt(const ConstantPool& pool, std::size_t index);

struct MethodContext {
    // Throws VerifyFailure when the method's name or descriptor is not there or malformed, or the
    // class has no name.
    MethodContext(const CClassFile& klass, std::size_t method_index, const CAttrCode& code, TypeLattice& lattice);

    const CClassFile& klass;
    const ConstantPool& pool;
    const CAttrCode& code;
    TypeLattice& lattice;
    std::string name;        // "main"
    std::string descriptor;  // "([Ljava/lang/String;)V"
    bool is_static = false;
    bool is_constructor = false;  // <init>
    VType this_type;
    std::optional<VType> super_type;  // none for java/lang/Object
    MethodSignature signature;
    // The operand stack's limit: max_stack, or more while frames are computed for code whose
    // max_stack is to be raised.
    std::size_t max_stack = 0;
    // The offset of the instruction being checked: where a failure that does not name one is.
    std::size_t offset = 0;
};

// The frame at the start of the method (JVMS 4.10.1.6): `this` (UninitializedThis in a constructor
// other than Object's, with flagThisUninit), then the arguments, then Top up to max_locals.
// Throws VerifyFailure when the arguments do not fit into max_locals.
FrameState InitialFrame(const MethodContext& context);

}  // namespace vel
