#pragma once
// The "Edit with Vellmora" verb for .class files: a hidden per-user desktop entry
// ($XDG_DATA_HOME/applications/vellmora-edit.desktop) that file managers offer in "Open With" for
// the MIME type of class files. The file is the only state; the ShellExtension setting records
// what the user asked for.

#include <filesystem>
#include <optional>
#include <string>

#include "base/user_interaction.h"

namespace vel {

enum class ShellVerbState {
    kNone = 0,          // no verb (the entry is missing, unreadable or has no command)
    kThisProgram = 1,   // the verb starts this very executable
    kOtherProgram = 2,  // the verb starts another command and was left as it is
};

class ShellVerb {
public:
    // The verb that starts `executable` on a file, kept in the desktop entry `entry_file`.
    ShellVerb(UserInteraction& ui, std::filesystem::path entry_file, const std::filesystem::path& executable);

    // The verb of the running program, in the applications folder of $XDG_DATA_HOME. When that
    // folder or the executable cannot be determined, every check finds no verb and every change
    // fails with its message.
    static ShellVerb ForThisProgram(UserInteraction& ui);

    // Whether the verb exists and for which command. When it starts another command and `ask` is
    // set, the user is asked whether to point it at this executable; Yes registers it (with the
    // success message) and gives kThisProgram when that worked.
    ShellVerbState Check(OwnerWindow owner, bool ask);

    // Writes the desktop entry, creating its folders. Reports failure always and success unless
    // `quiet`. Returns whether the verb is now registered.
    bool Register(OwnerWindow owner, bool quiet);

    // Deletes the desktop entry. Reports failure always (also when there was no entry to delete)
    // and success unless `quiet`. Does nothing when there is no applications folder.
    bool Unregister(OwnerWindow owner, bool quiet);

    // The command the verb runs: the executable in double quotes, a blank and "%f".
    const std::string& command_line() const { return command_line_; }
    const std::filesystem::path& entry_file() const { return entry_file_; }

private:
    std::optional<std::string> StoredCommand() const;

    UserInteraction& ui_;
    std::filesystem::path entry_file_;
    std::string command_line_;  // empty when the executable is unknown
};

}  // namespace vel
