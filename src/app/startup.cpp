#include "app/startup.h"

#include <memory>
#include <thread>
#include <utility>

#include "app/class_document.h"
#include "app/shell_verb.h"
#include "app/update_check.h"
#include "app/workspace_commands.h"
#include "base/logger.h"
#include "base/paths.h"
#include "base/text_convert.h"
#include "model/class_file.h"
#include "python/script_runner.h"

namespace vel {

namespace {

constexpr char16_t kErrorCaption[] = u"Error";

void ShowError(UserInteraction& ui, std::u16string_view text) {
    ui.ShowMessage(nullptr, kErrorCaption, text, MessageIcon::kError, MessageButtons::kOk);
}

// Keeps the verb in line with the setting. Asking is left out when the settings were just made
// with their defaults, which asked already. With the setting off, only this program's own verb is
// removed: a verb of another program was never ours to take away.
void AlignShellVerb(ShellVerb& verb, const AppSettings& settings) {
    if (settings.flags.shell_extension) {
        if (verb.Check(nullptr, !settings.defaults_written()) == ShellVerbState::kNone) verb.Register(nullptr, true);
    } else if (verb.Check(nullptr, false) == ShellVerbState::kThisProgram) {
        verb.Unregister(nullptr, true);
    }
}

// Chooses the class named after an archive or folder on the command line ("com/x/Y.class").
void ChooseCommandLineClass(const std::string& entry, AppContext& context) {
    if (std::optional<std::size_t> index = context.workspace->Find(entry)) {
        ChooseWorkspaceClass(context, nullptr, *index);
        return;
    }
    ShowError(*context.interaction, u"Can't open " + Utf8ToUtf16(entry) + u": " +
                                        DisplayPath(context.workspace->Path()) + u" has no such entry.");
}

// Opens the archive or folder named on the command line as the workspace, with the class named
// after it chosen, or loads the class file named there (a loose class has no classes to choose
// from: the name after it goes unused); reports a failure and goes on with nothing open.
void OpenCommandLineFile(const std::string& argument, const std::optional<std::string>& entry, AppContext& context) {
    // The argument's bytes name the file, whether or not they are UTF-8.
    auto path = AbsolutePath(std::filesystem::path(argument));
    if (path) {
        WorkspaceOpening opening = OpenWorkspace(*path, context.document, context.logger.get());
        if (opening.workspace) {
            context.workspace = std::move(opening.workspace);
            RememberRecentFile(context.settings, *path);
            if (entry) ChooseCommandLineClass(*entry, context);
            return;
        }
        if (!opening.as_class) {
            ShowError(*context.interaction, CantLoadFileMessage(DisplayPath(*path), opening.reason + u"."));
            return;
        }
    }
    auto file = std::make_unique<CClassFile>(context.logger.get());
    if (path && file->Load(*path)) {
        RememberRecentFile(context.settings, file->FileName());
        context.document.Reset(std::move(file));
        ShowTrailingBytesNote(context, nullptr);
        return;
    }
    ShowError(*context.interaction, path ? CantLoadFileMessage(DisplayPath(*path), LoadFailureReason(*file))
                                         : std::u16string(u"Can't load given .class file."));
}

// Releases in the reverse order of construction.
void TearDown(AppContext& context) {
    context.workspace.reset();
    context.document.Reset(nullptr);
    context.logger.reset();
    context.opcodeReference.Release();
    context.settings.Release();
}

}  // namespace

std::u16string CantLoadFileMessage(std::u16string_view absolute_path, std::u16string_view reason) {
    std::u16string text = u"Can't load " + std::u16string(absolute_path) + u" file.";
    if (!reason.empty()) text += u"\n" + std::u16string(reason);
    return text;
}

int RunWindowedStartup(std::span<const std::string> arguments, const StartupServices& services) {
    UserInteraction& ui = services.interaction;
    // Before the settings: creating them loads the Python bridge, whose interpreter reads the
    // search path once when it starts.
    AddScriptsToPythonPath(services.programDirectory + u"scripts/");

    AppContext context{
        .document = Document(),
        .settings = AppSettings(services.programDirectory),
        .opcodeReference = OpcodeReference(),
        .logger = nullptr,
        .interaction = &ui,
        .launcher = &services.launcher,
        .editedMemberName = std::nullopt,
        .programDirectory = services.programDirectory,
    };
    ShellVerb verb = ShellVerb::ForThisProgram(ui);
    context.settings.Create(verb);
    context.opcodeReference.Load(services.programDirectory);
    if (context.settings.initialization_failed()) {
        ShowError(ui, u"Settings initialization failed.");
        TearDown(context);
        return 0;
    }
    if (context.opcodeReference.LoadFailed()) ShowError(ui, u"jvmspec.dat file is either missing or corrupted.");
    AlignShellVerb(verb, context.settings);

    context.logger = std::make_unique<CLogDummy>();
    context.logger->set_level(kLogFailure);
    if (arguments.size() >= 2) {
        OpenCommandLineFile(arguments[1], arguments.size() >= 3 ? std::optional(arguments[2]) : std::nullopt, context);
    }

    // The silent check runs beside the window, never before it: an update host that is slow to
    // answer must not keep the window from showing. Its question reaches the user once the window
    // runs; whatever it still asks after the window has closed gets the cautious answer.
    std::thread update_check;
    if (context.settings.flags.startup_update_check) {
        update_check = std::thread([&worker = services.worker, host = context.settings.update_host()] {
            CheckForUpdate(worker, worker, nullptr, host, true);
        });
    }
    services.runMainWindow(context);
    if (update_check.joinable()) {
        services.worker.Abandon();
        update_check.join();
    }
    context.settings.Save();  // a failed save is not reported
    TearDown(context);
    return 0;
}

}  // namespace vel
