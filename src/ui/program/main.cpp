// Entry point of the vellmora program.

#include <QApplication>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/command_line.h"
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

    // Decided before anything of the window system starts: "/rdi PATH", "--help" and a command line
    // that cannot be run need no display.
    const vel::CommandLine command = vel::ParseCommandLine(arguments);
    switch (command.action) {
        case vel::CommandLine::kHelp: std::fputs(vel::UsageText().c_str(), stdout); return 0;
        case vel::CommandLine::kRestore: return vel::RunRestoreFromCommandLine(std::filesystem::path(*command.file));
        case vel::CommandLine::kUsageError:
            std::fprintf(stderr, "vellmora: %s\n%s", command.error.c_str(), vel::UsageText().c_str());
            return vel::kExitUsage;
        case vel::CommandLine::kWindow: break;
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
