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

// Reads and loads `file` into `klass`, which logs into `log`. On failure prints
// "FILE: cannot be loaded: " and the messages of the load, on one line, to standard error.
bool LoadClassFile(const std::string& file, CClassFile& klass, CLogMemory& log);

}  // namespace vel::classtool
