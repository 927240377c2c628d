#pragma once
// Loading and printing shared by the classtool commands.

#include <string>
#include <string_view>

#include "base/logger.h"
#include "commands.h"
#include "model/class_file.h"

namespace vel::classtool {

// Prints the line and a line feed to standard output as UTF-8; "#VEL#: error" for a text that
// cannot be converted.
void WriteUtf8Line(std::u16string_view line);

// Loads `file` into `klass`. On failure prints "FILE: cannot be loaded: " and the reason to
// standard error.
bool LoadClassFile(const std::string& file, CClassFile& klass);
// The same for a class given or found by ForEachClass (named as its lines name it); a class whose
// bytes could not be read is reported with that reason.
bool LoadClass(const ClassInput& input, CClassFile& klass);

}  // namespace vel::classtool
