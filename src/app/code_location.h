#pragma once
// Where a Code attribute stands in its class, by position: whose attribute list holds it (the
// class's, a field's or a method's) and its place in that list and in the lists of the Code
// attributes it is nested in. An editor of a Code attribute keeps this rather than a pointer, so
// that it finds the body again after the class was reloaded from bytes (a command that failed).

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "model/class_file.h"
#include "model/code_attribute.h"

namespace vel {

struct CodeLocation {
    enum class Owner { kClass, kField, kMethod };
    Owner owner = Owner::kMethod;
    std::size_t member = 0;  // the field's or method's position; unused for the class
    // The attribute's position in each list from the owner's inwards; the last one is the Code
    // attribute itself, each one before it a Code attribute holding the next list.
    std::vector<std::size_t> attributes;

    bool operator==(const CodeLocation&) const = default;
};

// Where `code` stands in `klass`; none when it is no body of the class's attributes.
std::optional<CodeLocation> LocateCode(const CClassFile& klass, const CAttrCode& code);

// The Code body at `location`; null when the class has none there.
const CAttrCode* CodeAt(const CClassFile& klass, const CodeLocation& location);
CAttrCode* CodeAt(CClassFile& klass, const CodeLocation& location);

// Whose code it is, as the command names say it: "method " and the method's row in the member list
// ("method run()"), "field " and a field's name, or "class".
std::u16string CodeOwnerText(const CClassFile& klass, const CodeLocation& location);

}  // namespace vel
