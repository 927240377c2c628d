/*
 * Prints one progress line per call; the leading carriage return lets it overwrite the previous
 * one on a terminal, and the explicit length spares a terminator.
 */
#include "restore/progress.h"

namespace vel {

void LogAnalysing(CLogger* messages, const CClassFile& klass, const field_info& method, std::size_t number) {
    const CONSTANT_Utf8_info* name = Utf8At(klass.Pool(), method.NameIndex());
    if (!messages || !name) return;
    std::string_view text = name->ZeroTerminated();
    messages->Log(kLogFailure, "\r  Analysing (%d/%d): %.*s...", static_cast<int>(number),
                  static_cast<int>(klass.Methods().size()), static_cast<int>(text.size()), text.data());
}

}  // namespace vel
