#pragma once
// The locals at a method's entry, in the form the StackMapTable counts its frames from (JVMS
// 4.10.1.6): `this` for an instance method, then one item per parameter. Expanding a method's
// frames and writing them again both start from here.

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "bytecode/stack_map_table.h"
#include "model/class_file.h"

namespace vel {

// The CONSTANT_Class index to name a class ("java/lang/String") or an array type ("[I") by; none
// when there is none to give.
using ClassIndexOf = std::function<std::optional<std::uint16_t>(std::string_view name)>;

// `this_item` first (none for a static method), then the parameters of the method descriptor:
// boolean, byte, char, short and int as Integer, long and double one item each, references as
// Object of the index `class_index` gives. None for a descriptor that is not a method descriptor or
// a class that gets no index.
std::optional<std::vector<VerificationItem>> InitialLocals(std::string_view descriptor,
                                                           std::optional<VerificationItem> this_item,
                                                           const ClassIndexOf& class_index);

// How InitialLocalsOf names a class that has no CONSTANT_Class entry yet.
enum class MissingClasses {
    kAppend,  // appends the entry (and its name)
    kZero,    // gives Object with index 0, which no frame holds: enough for what only needs the shape
};

// The same for `method` of the class whose this_class is `this_class` (UninitializedThis in a
// constructor of any class but java/lang/Object), naming classes by the pool's CONSTANT_Class
// entries. None, with nothing appended, when the method's name or descriptor cannot be read or the
// descriptor is malformed; with kAppend, a full pool also gives none.
std::optional<std::vector<VerificationItem>> InitialLocalsOf(ConstantPool& pool, std::uint16_t this_class,
                                                             const field_info& method, MissingClasses missing,
                                                             CLogger* logger);

}  // namespace vel
