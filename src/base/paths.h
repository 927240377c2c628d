#pragma once
// Path helpers shared by every part of the program that needs files next to the executable or
// absolute paths from the command line. The files the user names are std::filesystem::path (the
// bytes the system gives, whatever they are); the program's own folders are wide text with "/" as
// the only separator.
// Nothing here changes the current directory, which every thread shares: a file next to the
// executable is opened by its absolute path, ProgramDirectory() followed by its name.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

// The full path of the running executable (links resolved); none when it cannot be read.
std::optional<std::filesystem::path> ExecutablePath();

// The directory of the running executable, ending with "/".
std::optional<std::u16string> ProgramDirectory();

// An absolute path is returned unchanged; a relative one is joined to the current directory and
// normalised (the joined path is used even when the normalisation fails). The path keeps its bytes:
// a file name that is no valid UTF-8 still names its file.
std::optional<std::filesystem::path> AbsolutePath(const std::filesystem::path& path);

// Lexical normalisation in place: runs of "/" collapse (a leading "//" is kept), "./" components
// are removed and "../" removes the component before it. Fails, leaving the text as it is at that
// moment, when "../" has no component left to remove. For wide text and for the bytes of a path.
template <typename Text>
bool NormalizePath(Text& path);

// A path as the user reads it: its bytes decoded as UTF-8, those that are no UTF-8 shown as U+FFFD.
// Only for showing: the path itself is kept to open the file.
std::u16string DisplayPath(const std::filesystem::path& path);

// A path of a file chooser or the settings, which hold text, as the operating system takes it.
std::filesystem::path PathFromText(std::u16string_view text);

// The path as the operating system takes it (UTF-8); none when it cannot be encoded.
std::optional<std::string> NativePath(const std::u16string& path);

// The paths of a ':'-separated list (PATH, a class path), in order, empty ones left out.
std::vector<std::string_view> SplitPathList(std::string_view list);

}  // namespace vel
