#pragma once
// The first half of restoring debug information: every method is disassembled into a ".vel" text
// file, every Code attribute gets a new LineNumberTable that maps each instruction to the line of
// that file on which it is written, and the class's SourceFile names the file. A debugger stepping
// through the class then shows the ".vel" file as its source.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/logger.h"
#include "model/class_file.h"
#include "restore/restore_result.h"

namespace vel {

// Writes the ".vel" file at `output_path` and rewrites the line tables and the SourceFile of the
// loaded `klass`. Progress and failures go to `messages` at level 1; new model objects get
// `object_logger`. Fails, changing nothing, when the constant pool has no room for the names it
// needs. Partial when some instruction stands on a line past 65,535 (or at an offset past it):
// such instructions get no entry, and the messages say how many methods lost line numbers.
RestoreResult RestoreLineNumbers(CClassFile& klass, const std::filesystem::path& output_path, CLogger* object_logger,
                                 CLogger* messages);

// The text with bell, backspace, tab, line feed, vertical tab, form feed, carriage return and zero
// replaced by their two-character escapes ("\a", "\b", "\t", "\n", "\v", "\f", "\r", "\0"), so that
// it fits on one line.
std::u16string EscapeControlChars(std::u16string_view text);

}  // namespace vel
