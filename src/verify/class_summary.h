#pragma once
// The ClassSummary of a class: from a loaded class, or read from a class file's bytes without
// building the model (what a class path does for thousands of classes it may never need).

#include <cstdint>
#include <optional>
#include <span>

#include "model/class_file.h"
#include "verify/class_hierarchy.h"

namespace vel {

// None when this_class, super_class or an interface does not lead to a named Class constant
// (super_class 0 is no superclass).
std::optional<ClassSummary> SummaryOf(const CClassFile& klass);

// The same from the bytes of a class file: the header, the constant pool (only the Class and Utf8
// entries are kept), access_flags, this_class, super_class and the interfaces. None for bytes that
// are no class file or are cut off before the interfaces end.
std::optional<ClassSummary> ReadClassSummary(std::span<const std::uint8_t> bytes);

}  // namespace vel
