#pragma once
// What the main window does with whatever is open, a loose class or a workspace (a jar, another
// archive or a folder): opening either from one path, choosing a class of the workspace, saving,
// and the one save question before all is closed. No Qt: prompts go through the context's
// interaction seam.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

#include "app/app_context.h"
#include "app/class_document.h"

namespace vel {

// How a path opens: as a workspace (`workspace` set, `shown` emptied for it), as a loose class
// (`as_class`: a file that starts as a class file, or one that is neither a class nor named or
// readable as an archive), or not at all (`reason`: a folder or an archive that cannot be read;
// nothing changed).
struct WorkspaceOpening {
    std::unique_ptr<Workspace> workspace;
    bool as_class = false;
    std::u16string reason;
};
WorkspaceOpening OpenWorkspace(const std::filesystem::path& absolute, Document& shown, CLogger* logger);

// Opens `path` as a workspace when it is a folder or an archive, and as a loose class otherwise
// (OpenClassFile, which also tells why a file is neither). Either replaces what was open only once
// it has opened, and goes to the top of the recent files. A folder or a file named as an archive
// that cannot be read shows "Error during file loading: <path>" with the reason and leaves the
// recent files.
OpenOutcome OpenFileOrWorkspace(AppContext& context, OwnerWindow owner, const std::filesystem::path& path);

// Shows the class of workspace entry `entry` in the pages; a class that cannot be read or loaded is
// reported ("Can't open com/x/Y.class:" and the reason) and the shown class stays.
bool ChooseWorkspaceClass(AppContext& context, OwnerWindow owner, std::size_t entry);

// Save: the workspace to its own file, or the loose class (SaveClassFile).
SaveOutcome SaveOpenFile(AppContext& context, OwnerWindow owner);
// Save As: the workspace to a new archive or folder chosen by the user, or the loose class
// (SaveClassFileAs).
SaveOutcome SaveOpenFileAs(AppContext& context, OwnerWindow owner);

// The question before the workspace is closed with changed classes: names them all and offers
// Yes (save all), No (discard) and Cancel.
std::u16string WorkspaceChangesQuestion(const Workspace& workspace);

// The save question before what is open is replaced or the window closes: for a workspace one
// question for all its changed classes (Yes saves the archive), for a loose class AskSaveChanges.
// Returns whether the caller may go on.
bool AskSaveAllChanges(AppContext& context, OwnerWindow owner);

// Whether Save and Save As have something to write.
bool HasOpenFile(const AppContext& context);

}  // namespace vel
