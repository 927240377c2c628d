#pragma once
// The constant pool indexes held in the bodies of the attributes that the model keeps byte for
// byte (BootstrapMethods, StackMapTable, NestHost, NestMembers, PermittedSubclasses,
// MethodParameters, Record, ModulePackages, ModuleMainClass): read from the raw bytes, so that a
// view never changes what is saved. Each index comes with its place, in the form of the references
// search's paths, and a label in the form the attribute texts show.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/attribute_info.h"
#include "model/constant_pool.h"

namespace vel {

struct HeldIndex {
    // The path piece after "a:NNNN:", for example "bootstrap_methods:0000:bootstrap_arguments:0002;"
    // or "NestHost;".
    std::u16string place;
    // For example "bootstrap_methods[0].bootstrap_arguments[2]".
    std::u16string label;
    std::uint16_t index;
};

// The held indexes of a body of the attribute named `name`, in the order of the bytes. None when
// `name` is not one of the kinds above or the body does not parse to its last byte.
std::optional<std::vector<HeldIndex>> HeldIndexes(std::u16string_view name, std::span<const std::uint8_t> body);

// The same for an attribute whose body is kept raw and whose name is a Utf8 entry of `pool`.
std::optional<std::vector<HeldIndex>> HeldIndexes(const attribute_info& attribute, const ConstantPool& pool);

}  // namespace vel
