#pragma once
// The windowed start of the program: builds the application state in its fixed order, runs the
// main window and tears everything down in reverse. No Qt in here: the window system is reached
// only through the services the caller passes, so the whole order runs in tests as well.

#include <functional>
#include <span>
#include <string>

#include "app/app_context.h"
#include "app/desktop_launcher.h"
#include "app/worker_services.h"
#include "base/user_interaction.h"

namespace vel {

struct StartupServices {
    UserInteraction& interaction;
    DesktopLauncher& launcher;
    // The folder of the executable and its data files, ending with "/".
    std::u16string programDirectory;
    // Shows the main window for the state and returns when it has closed.
    std::function<void(AppContext&)> runMainWindow;
    // For the silent update check, which runs on a worker thread beside the window.
    WorkerServices& worker;
};

// The command line's arguments (element 0 the program, all UTF-8): element 1, when present, is a
// class file, an archive or a folder to open, element 2 a class inside the archive or folder. The restoration switch is the caller's to check before. Every message goes
// through the interaction; the exit code is 0 on every path.
int RunWindowedStartup(std::span<const std::string> arguments, const StartupServices& services);

// "Can't load <path> file.", with the loader's reason on a second line when it gave one.
std::u16string CantLoadFileMessage(std::u16string_view absolute_path, std::u16string_view reason);

}  // namespace vel
