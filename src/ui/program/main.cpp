// Entry point of the vellmora program.

#include <QApplication>

#include <filesystem>
#include <string>
#include <vector>

#include "app/startup.h"
#include "base/paths.h"
#include "base/text_convert.h"
#include "restore/restore_command.h"
#include "ui/common/qt_user_interaction.h"
#include "ui/main/gui_thread_services.h"
#include "ui/main/main_window.h"

int main(int argc, char** argv) {
    // QApplication takes the arguments it knows out of argv: the program works on its own copy.
    const std::vector<std::string> arguments(argv, argv + argc);

    // "/rdi PATH" restores debug information without a window: nothing of the window system is
    // started, so it runs on a machine without a display. Arguments after PATH are ignored.
    if (arguments.size() >= 3 && arguments[1] == "/rdi") {
        return vel::RunRestoreFromCommandLine(std::filesystem::path(arguments[2]));
    }

    QApplication application(argc, argv);
    vel::QtUserInteraction interaction;
    vel::QtDesktopLauncher launcher;
    // The start-up's silent update check asks its question through the application object, which
    // lives on this thread.
    vel::GuiThreadServices worker(application, interaction, launcher);
    const vel::StartupServices services{
        .interaction = interaction,
        .launcher = launcher,
        .programDirectory = vel::ProgramDirectory().value_or(std::u16string()),
        .runMainWindow =
            [&application](vel::AppContext& context) {
                vel::CDlgMain window(context);
                window.show();
                application.exec();
            },
        .worker = worker,
    };
    return vel::RunWindowedStartup(arguments, services);
}
