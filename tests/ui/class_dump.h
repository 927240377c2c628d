#pragma once
// The texts that `classtool dump` prints for a class, taken apart, so that the window tests compare
// what the pages show with the tool's lines for the same class.

#include <map>
#include <string>
#include <vector>

namespace vel::test {

struct DumpedAttribute {
    std::u16string name;
    std::vector<std::u16string> lines;  // its own text, without the attributes nested in a Code
};

struct DumpedMember {
    std::u16string declaration;
    std::vector<DumpedAttribute> attributes;
};

struct DumpedClass {
    std::map<std::u16string, std::u16string> header;  // "magic" -> "CAFEBABE", ...
    std::vector<std::u16string> constants;            // the rows, decimal index and kind label
    std::vector<std::u16string> interfaces;
    std::vector<DumpedMember> fields;
    std::vector<DumpedMember> methods;
    std::vector<DumpedAttribute> attributes;
};

// Runs `classtool dump` on the class file and parses its lines.
DumpedClass DumpClass(const std::string& class_file);

// `classtool refs` for an index: the caption and the rows.
std::vector<std::u16string> DumpReferences(const std::string& class_file, int index);

}  // namespace vel::test
