#pragma once
// The references search: every place of a class that holds a given constant pool index, each as a
// compact path. The class header, the constant pool, the class attributes, the fields and the
// methods are searched in that order; attributes at any depth (the attributes of Code too), the
// exception tables and the constant pool operands of the bytecode are searched where they appear.
//
// A path is text made of ":"-separated components and ends with ";", for example
// "m:0002:a:0000:Code:bc:00000005;" for an ldc at offset 5 of the first attribute (a Code
// attribute) of method 2. Positions and offsets are upper-case hexadecimal, zero-padded to 4 digits
// (8 for interface positions and bytecode offsets). A path holds positions only, so a list of paths
// stays meaningful for as long as the class is not restructured; reference_path_text.h renders it.
//
// Code whose instructions cannot all be decoded (possible in a damaged or crafted class) is searched
// up to the first instruction that cannot be decoded; the search goes on with the rest of the class
// and reports where each such code stopped.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/class_file.h"

namespace vel {

using ReferencePaths = std::vector<std::u16string>;

// What a search found.
struct References {
    // The path of every place whose 16-bit index field equals the searched index, in the order
    // described above (possibly none).
    ReferencePaths places;
    // One path per code that could not be searched to its end: the path of the first instruction
    // that cannot be decoded (an undefined opcode, invalid switch or wide operands, an instruction
    // cut off by the end), as a place in that code ("m:0002:a:0000:Code:bc:0000001F;"). The
    // instructions before it were searched, the bytes from it on could not be.
    ReferencePaths unsearched;
};

// Searches the whole class for `index`. None only when memory runs out.
std::optional<References> FindReferences(const CClassFile& klass, std::uint16_t index);

}  // namespace vel
