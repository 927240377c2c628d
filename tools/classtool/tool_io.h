#pragma once
// Loading and printing shared by the classtool commands.

#include <string>
#include <string_view>

#include "base/logger.h"
#include "model/class_file.h"

namespace vel::classtool {

// Prints the line and a line feed to standard output as UTF-8; "#VEL#: error" for a text that
// cannot be converted.
void WriteUtf8Line(std::u16string_view line);

// Loads `file` into `klass`. On failure prints "FILE: cannot be loaded: " and the reason to
// standard error.
bool LoadClassFile(const std::string& file, CClassFile& klass);

}  // namespace vel::classtool
