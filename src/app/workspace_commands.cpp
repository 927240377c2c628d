/*
 * Carries out open, choose, save and the question before closing, each for whichever is open: a
 * set context.workspace means a workspace, otherwise the loose class in context.document is meant.
 * Opening sorts a path by its first bytes, then by trying it as an archive, and replaces the open
 * workspace only after success. Both saves pass the check of changed code before Workspace::Save
 * may write. Failures are shown to the user here or in the functions called, and callers get only
 * an outcome.
 */
#include "app/workspace_commands.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <system_error>

#include "app/save_check.h"
#include "base/paths.h"
#include "base/text_convert.h"

namespace vel {
namespace {

constexpr char16_t kErrorCaption[] = u"Error";
constexpr char16_t kSaveCaption[] = u"Vellmora - Save ?";
// The question names at most this many classes, then how many more.
constexpr std::size_t kQuestionClassLimit = 12;

void ShowError(AppContext& context, OwnerWindow owner, std::u16string_view text) {
    context.interaction->ShowMessage(owner, kErrorCaption, text, MessageIcon::kError, MessageButtons::kOk);
}

// A path that cannot be examined counts as no folder instead of throwing.
bool IsFolder(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

// A class file starts with CAFEBABE; whatever else is tried as an archive first.
bool StartsAsClassFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::array<char, 4> magic{};
    // A file that cannot be opened or has fewer than four bytes fails the read and so is no class
    // file.
    return file.read(magic.data(), magic.size()) && magic == std::array<char, 4>{'\xCA', '\xFE', '\xBA', '\xBE'};
}

// A name that says archive: its failure to open is told as the archive's, not as a class's.
bool NamedAsArchive(const std::filesystem::path& path) {
    // Only the last extension counts, with its dot and in lower case: "App.JAR" gives ".jar". The
    // lambda takes unsigned char because std::tolower is undefined for negative values.
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* known : {".jar", ".zip", ".war", ".ear", ".jmod"}) {
        if (extension == known) return true;
    }
    return false;
}

SaveOutcome Outcome(Workspace::SaveResult result) {
    switch (result) {
        case Workspace::SaveResult::kSaved: return SaveOutcome::kSaved;
        case Workspace::SaveResult::kCancelled: return SaveOutcome::kCancelled;
        case Workspace::SaveResult::kFailed: return SaveOutcome::kFailed;
    }
    // Reached only by a value outside the enumerators; it counts as failed so that no caller takes
    // it for a finished save.
    return SaveOutcome::kFailed;
}

FileDialogOptions WorkspaceSaveAsOptions(const Workspace& workspace) {
    FileDialogOptions options;
    switch (workspace.archive().Kind()) {
        case ArchiveKind::kZip:
            options.filters = {{u"Java archives", u"*.jar *.zip *.war *.ear"}, {u"All files", u"*.*"}};
            break;
        case ArchiveKind::kJmod: options.filters = {{u"Java modules", u"*.jmod"}, {u"All files", u"*.*"}}; break;
        case ArchiveKind::kFolder: options.filters = {{u"Folders", u"*"}}; break;
    }
    options.confirm_overwrite = true;
    options.initial_name = DisplayPath(workspace.Path());
    return options;
}

// A loose class that loaded closes the workspace it replaces.
OpenOutcome OpenLooseClass(AppContext& context, OwnerWindow owner, const std::filesystem::path& path) {
    const OpenOutcome outcome = OpenClassFile(context, owner, path);
    // Only after a successful load, so a class that fails to open leaves the workspace in place.
    // The workspace merely points to the shown document, so destroying it does not touch the class
    // just loaded there.
    if (outcome == OpenOutcome::kLoaded) context.workspace.reset();
    return outcome;
}

}  // namespace

WorkspaceOpening OpenWorkspace(const std::filesystem::path& absolute, Document& shown, CLogger* logger) {
    WorkspaceOpening opening;
    // The content outranks the name: a file called x.jar that starts as a class file is opened as
    // a class.
    if (!IsFolder(absolute) && StartsAsClassFile(absolute)) {
        opening.as_class = true;
        return opening;
    }
    // A failed open leaves a reason even when as_class is then set, so callers test as_class
    // first. An unreadable "app.jar" ends with the reason alone, while an unreadable "notes.txt"
    // goes on to the class loader.
    opening.workspace = Workspace::Open(absolute, shown, logger, &opening.reason);
    // Neither a class by its first bytes nor a readable archive: the class loader tells what it is.
    opening.as_class = !opening.workspace && !IsFolder(absolute) && !NamedAsArchive(absolute);
    return opening;
}

OpenOutcome OpenFileOrWorkspace(AppContext& context, OwnerWindow owner, const std::filesystem::path& path) {
    std::optional<std::filesystem::path> absolute = AbsolutePath(path);
    // Without an absolute path no workspace can be tried; the loose class route gets the path as
    // it was given.
    if (!absolute) return OpenLooseClass(context, owner, path);
    // A workspace that fails to open leaves what is open as it was.
    WorkspaceOpening opening = OpenWorkspace(*absolute, context.document, context.logger.get());
    if (opening.as_class) return OpenLooseClass(context, owner, path);
    if (!opening.workspace) {
        context.settings.RemoveRecentFile(DisplayPath(path));
        ShowError(context, owner,
                  u"Error during file loading: " + DisplayPath(*absolute) + u"\n" + opening.reason + u".");
        return OpenOutcome::kFailed;
    }
    // The previous workspace is destroyed here. Its current class is already gone, because the
    // successful open emptied the document both share, so no failing step may be put between the
    // two.
    context.workspace = std::move(opening.workspace);
    RememberRecentFile(context.settings, *absolute);
    return OpenOutcome::kLoaded;
}

bool ChooseWorkspaceClass(AppContext& context, OwnerWindow owner, std::size_t entry) {
    // A choice made with no workspace open is ignored without a message.
    if (!context.workspace) return false;
    std::u16string reason;
    if (context.workspace->Choose(entry, &reason)) return true;
    ShowError(context, owner, u"Can't open " + context.workspace->EntryName(entry) + u":\n" + reason);
    return false;
}

SaveOutcome SaveOpenFile(AppContext& context, OwnerWindow owner) {
    if (!context.workspace) return SaveClassFile(context, owner);
    // Asked before Save, so a refusal here comes ahead of the signature question and nothing has
    // been serialized yet.
    if (!ConfirmSaveOfChangedCode(context, owner)) return SaveOutcome::kCancelled;
    return Outcome(context.workspace->Save(*context.interaction, owner, context.workspace->Path()));
}

SaveOutcome SaveOpenFileAs(AppContext& context, OwnerWindow owner) {
    if (!context.workspace) return SaveClassFileAs(context, owner);
    if (!ConfirmSaveOfChangedCode(context, owner)) return SaveOutcome::kCancelled;
    std::optional<std::u16string> chosen =
        context.interaction->ChooseSaveFile(owner, WorkspaceSaveAsOptions(*context.workspace));
    // Closing the dialog without a choice is a cancel, not a failure, and shows no message.
    if (!chosen) return SaveOutcome::kCancelled;
    std::optional<std::filesystem::path> target = AbsolutePath(PathFromText(*chosen));
    if (!target) {
        ShowError(context, owner, u"Error during file saving.");
        return SaveOutcome::kFailed;
    }
    // On success the workspace continues at the new path, so a later Save goes there. Choosing the
    // workspace's own file with no class changed writes nothing and still counts as saved.
    return Outcome(context.workspace->Save(*context.interaction, owner, *target));
}

// With 14 changed classes the text says "14 classes of", lists the first 12 in archive order and
// adds "and 2 more"; with exactly 12 the last line is left out. The caller rules out zero changes
// beforehand.
std::u16string WorkspaceChangesQuestion(const Workspace& workspace) {
    const std::vector<std::size_t> changed = workspace.ChangedClasses();
    std::u16string text = changed.size() == 1 ? u"1 class of " : AsciiToUtf16(std::to_string(changed.size())) + u" classes of ";
    text += DisplayPath(workspace.Path()) + (changed.size() == 1 ? u" has" : u" have") + u" been modified:\n";
    for (std::size_t i = 0; i < changed.size() && i < kQuestionClassLimit; ++i) {
        text += workspace.EntryName(changed[i]) + u"\n";
    }
    if (changed.size() > kQuestionClassLimit) {
        text += u"and " + AsciiToUtf16(std::to_string(changed.size() - kQuestionClassLimit)) + u" more\n";
    }
    return text + u"\nDo you want to save changes ?";
}

bool AskSaveAllChanges(AppContext& context, OwnerWindow owner) {
    if (!context.workspace) return AskSaveChanges(context, owner);
    if (!context.workspace->Modified()) return true;
    switch (context.interaction->ShowMessage(owner, kSaveCaption, WorkspaceChangesQuestion(*context.workspace),
                                             MessageIcon::kQuestion, MessageButtons::kYesNoCancel)) {
        // Nothing is discarded here: the edits stay in the workspace until the caller replaces or
        // closes it.
        case MessageAnswer::kNo: return true;
        // A save that failed, or was cancelled at the code check or the signature question, also
        // stops the caller, so the edits are not lost by closing.
        case MessageAnswer::kYes: return SaveOpenFile(context, owner) == SaveOutcome::kSaved;
        // Cancel and any unexpected answer keep everything open.
        default: return false;
    }
}

// A workspace counts even before a class is chosen, when the document is still empty, so Save As
// can copy an archive nobody has edited.
bool HasOpenFile(const AppContext& context) { return context.workspace || context.document.Class(); }

}  // namespace vel
