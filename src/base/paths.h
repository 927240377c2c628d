#pragma once
// Path helpers shared by every part of the program that needs files next to the executable or
// absolute paths from the command line. Paths are wide text with "/" as the only separator.

#include <optional>
#include <string>

namespace vel {

// The directory of the running executable, ending with "/".
std::optional<std::u16string> ProgramDirectory();

// Makes the program directory current and returns the directory that was current before; the
// caller makes that one current again (RestoreCurrentDirectory). None, with the current directory
// unchanged, when either directory cannot be determined.
std::optional<std::u16string> EnterProgramDirectory();
bool RestoreCurrentDirectory(const std::u16string& directory);

// Enters the program directory for the life of the object and goes back afterwards.
class ProgramDirectoryScope {
public:
    ProgramDirectoryScope() : previous_(EnterProgramDirectory()) {}
    ~ProgramDirectoryScope() {
        if (previous_) RestoreCurrentDirectory(*previous_);
    }
    ProgramDirectoryScope(const ProgramDirectoryScope&) = delete;
    ProgramDirectoryScope& operator=(const ProgramDirectoryScope&) = delete;
    bool entered() const { return previous_.has_value(); }

private:
    std::optional<std::u16string> previous_;
};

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
