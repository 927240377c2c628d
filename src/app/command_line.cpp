/*
 * Sorts the arguments into one action, with the restore form tested first, then help, then the
 * window's file and entry. The first rule that matches returns, so the order of the tests decides
 * what a mixed command line means. Nothing here touches the file system: names are passed on as
 * given.
 */
#include "app/command_line.h"

namespace vel {

namespace {

CommandLine UsageError(std::string error) { return {CommandLine::kUsageError, std::nullopt, std::move(error)}; }

}  // namespace

CommandLine ParseCommandLine(std::span<const std::string> arguments) {
    // subspan(1) needs at least one element, so an empty argument list is kept as it is and ends
    // as a plain window start.
    std::span<const std::string> rest = arguments.empty() ? arguments : arguments.subspan(1);
    if (!rest.empty() && rest[0] == "/rdi") {
        if (rest.size() < 2) return UsageError("/rdi needs the class file to restore.");
        if (rest.size() > 2) return UsageError("/rdi restores one class file at a time; " + rest[2] + " was given as well.");
        return {CommandLine::kRestore, rest[1], {}};
    }
    CommandLine line;
    // A pass of its own, so that help wins over an unknown option or a surplus name before it.
    // After a leading "/rdi" it is not reached: "/rdi --help" takes "--help" as the file.
    for (const std::string& argument : rest) {
        if (argument == "--help" || argument == "-h") return {CommandLine::kHelp, std::nullopt, {}};
    }
    for (const std::string& argument : rest) {
        // A lone "-" passes as a name because of the size test; an empty argument passes too.
        if (argument.size() > 1 && argument[0] == '-') return UsageError("Unknown option " + argument + ".");
        // The first name fills `file` and the second `entry`, so a filled `entry` means this is
        // the third.
        if (line.entry) return UsageError("The window opens one file and one class inside it; " + argument +
                                                 " was given as well.");
        (line.file ? line.entry : line.file) = argument;
    }
    return line;
}

std::string UsageText() {
    return "Usage: vellmora [CLASS_FILE]      open the window, with CLASS_FILE when given\n"
           "       vellmora ARCHIVE [CLASS]  open a jar, zip, jmod or folder, with CLASS inside it chosen\n"
           "       vellmora /rdi CLASS_FILE  restore debug information without a window\n"
           "       vellmora /rdi ARCHIVE     the same for every class of a jar, zip, war, ear or jmod\n"
           "       vellmora /rdi FOLDER      or folder, the listings beside it (app.jar: in app.vel/)\n"
           "       vellmora --help           show this text\n";
}

}  // namespace vel
