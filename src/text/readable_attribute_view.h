#pragma once
// Readable lines of attributes that the model keeps byte for byte because they are long or nested:
// StackMapTable (each frame by type, with its verification types), MethodParameters (names and
// flags), Record (components with their attributes) and Module (a summary of the module's name,
// requires, exports, opens, uses and provides). The bytes are only read, so a view never changes
// what is saved. Labels name the places as the references search does ("entries[3].locals[1]").

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/constant_pool.h"

namespace vel {

// True for the names of the kinds above.
bool HasReadableView(std::u16string_view name);

// The lines of a body of the attribute named `name`; none when `name` has no readable view or the
// body does not parse to its last byte.
std::optional<std::vector<std::u16string>> ReadableViewLines(std::u16string_view name,
                                                             std::span<const std::uint8_t> body,
                                                             const ConstantPool& pool);

}  // namespace vel
