#pragma once
// What the command line asks for. Checked before anything of the window system starts, so that
// `vellmora /rdi`, a wrong command line and `--help` need no display.

#include <optional>
#include <span>
#include <string>

namespace vel {

struct CommandLine {
    enum Action {
        kWindow,      // the main window, with `file` open when given
        kRestore,     // "/rdi PATH": restore the class file, archive or folder `file` without a window
        kHelp,        // "--help" or "-h": print the usage
        kUsageError,  // `error` says what is wrong
    };
    Action action = kWindow;
    std::optional<std::string> file;
    std::string error;
    // The window's second argument: the class to choose in the archive or folder `file`
    // ("com/x/Y.class").
    std::optional<std::string> entry = std::nullopt;
};

// The arguments as the program got them: element 0 the program itself, each the bytes the system
// gave (a file name need not be UTF-8). "/rdi" must come first and be followed by exactly one file;
// the window takes at most a file and the name of a class inside it. An argument that begins with "-" and is neither "--help" nor
// "-h" is an unknown option (a file of such a name is given as "./-name").
CommandLine ParseCommandLine(std::span<const std::string> arguments);

// The usage lines, each ending with a line feed.
std::string UsageText();

// The exit code of a command line that cannot be run.
inline constexpr int kExitUsage = 2;

}  // namespace vel
