#pragma once
// Every text of a class, line by line, as the windows show them: the constant pool rows (with
// kind and decimal index), the class header, each field and method with its declaration, and the
// lines of every attribute (class, member and Code attributes, nested ones indented).

#include <string>

#include "model/class_file.h"
#include "text/attribute_text.h"

namespace vel {

void DumpClassText(const CClassFile& klass, const AddLine& add_line);

// The same lines as UTF-8 text, each followed by "\n", appended to `out`. A line that cannot be
// encoded (it would hold an unpaired surrogate) reads "#VEL#: error".
void DumpClassUtf8(const CClassFile& klass, std::string& out);

}  // namespace vel
