#pragma once
// Path helpers shared by every part of the program that needs files next to the executable or
// absolute paths from the command line. Paths are wide text with "/" as the only separator.
// Nothing here changes the current directory, which every thread shares: a file next to the
// executable is opened by its absolute path, ProgramDirectory() followed by its name.

#include <filesystem>
#include <optional>
#include <string>

namespace vel {

// The full path of the running executable (links resolved); none when it cannot be read.
std::optional<std::filesystem::path> ExecutablePath();

// The directory of the running executable, ending with "/".
std::optional<std::u16string> ProgramDirectory();

std::optional<std::u16string> CurrentDirectory();

// An absolute path is returned unchanged; a relative one is joined to the current directory and
// normalised (the joined text is used even when the normalisation fails).
std::optional<std::u16string> AbsolutePath(const std::u16string& path);

// Lexical normalisation in place: runs of "/" collapse (a leading "//" is kept), "./" components
// are removed and "../" removes the component before it. Fails, leaving the text as it is at that
// moment, when "../" has no component left to remove.
bool NormalizePath(std::u16string& path);

// The path as the operating system takes it (UTF-8); none when it cannot be encoded.
std::optional<std::string> NativePath(const std::u16string& path);

}  // namespace vel
