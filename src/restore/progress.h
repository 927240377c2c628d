#pragma once
// The progress line both halves of the restoration show for each method.

#include <cstddef>

#include "base/logger.h"
#include "model/class_file.h"

namespace vel {

// Logs "\r  Analysing (i/n): name..." when the method's name index names a Utf8 entry.
void LogAnalysing(CLogger* messages, const CClassFile& klass, const field_info& method, std::size_t number);

}  // namespace vel
