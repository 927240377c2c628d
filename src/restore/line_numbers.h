#pragma once
// The first half of restoring debug information: every method is disassembled into a ".vel" text
// file, every Code attribute gets a new LineNumberTable that maps each instruction to the line of
// that file on which it is written, and the class's SourceFile names the file. A debugger stepping
// through the class then shows the ".vel" file as its source.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/file_io.h"
#include "base/logger.h"
#include "model/class_file.h"
#include "restore/restore_result.h"

namespace vel {

// Writes the ".vel" file at `output_path` and rewrites the line tables and the SourceFile of the
// loaded `klass`. Line numbers the class had are kept in a source map (restore/source_map.h).
// Progress goes to `messages` at level 1, failures through its Error; new model objects get
// `object_logger`.
//
// The listing is made in memory and written to a temporary file beside `output_path` before the
// class changes; a symbolic link at `output_path` is replaced, never followed. Without
// `staged_listing` the file is put in place at once; with it, it is left staged there for the
// caller to commit (the command line commits it only once the class can be saved). Fails,
// changing nothing, when the listing cannot be written (the message names the file and the
// system's reason) or the constant pool has no room for the names it needs. Partial when some
// instruction stands on a line past 65,535 (or at an offset past it), or when the original line
// numbers could not be kept; the messages say which.
RestoreResult RestoreLineNumbers(CClassFile& klass, const std::filesystem::path& output_path, CLogger* object_logger,
                                 CLogger* messages, std::optional<StagedFile>* staged_listing = nullptr);

// The text with bell, backspace, tab, line feed, vertical tab, form feed, carriage return and zero
// replaced by their two-character escapes ("\a", "\b", "\t", "\n", "\v", "\f", "\r", "\0"), so that
// it fits on one line.
std::u16string EscapeControlChars(std::u16string_view text);

}  // namespace vel
