#pragma once
// The one record of application state that every window receives. Start-up builds it on its own
// frame before the main window and tears it down in reverse after the main window has closed; the
// windows reach the class file, the settings and the services only through it. No Qt in here: the
// window layer adds its own parts (the opcode help window, the dialogs) beside it.

#include <memory>
#include <optional>
#include <string>

#include "app/app_settings.h"
#include "app/document.h"
#include "app/workspace.h"
#include "app/desktop_launcher.h"
#include "base/logger.h"
#include "base/user_interaction.h"
#include "bytecode/opcode_reference.h"
#include "model/class_file.h"

namespace vel {

struct AppContext {
    // The class being shown and edited (Class() is null when none is open) with its edit history.
    // The main window resets it on every open; every edit goes through it as a command.
    Document document;
    // Created first, saved after the main window closes, released last.
    AppSettings settings;
    // The opcode help texts; empty (LoadFailed) when jvmspec.dat is missing or damaged.
    OpcodeReference opcodeReference;
    // The logger given to every class file the program creates (a CLogDummy at level 1).
    std::unique_ptr<CLogger> logger;
    // The seam for message boxes, file choosers and the other prompts; the window layer's or a
    // test's. Not owned.
    UserInteraction* interaction = nullptr;
    // Opens web pages, mail links and the help file. Not owned.
    DesktopLauncher* launcher = nullptr;
    // The name of the member whose attribute editor is open: the Code editor's caption shows it.
    std::optional<std::u16string> editedMemberName;
    // The folder of the executable and its data files (jvmspec.dat, bridges, scripts/, help/),
    // ending with "/".
    std::u16string programDirectory;
    // The jar, other archive or folder open as a whole, or null (a loose class, or nothing open).
    // Its chosen class is the one in `document`.
    std::unique_ptr<Workspace> workspace = nullptr;
};

}  // namespace vel
