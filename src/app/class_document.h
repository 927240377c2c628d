#pragma once
// What the main window does with the class file of AppContext: its title, the save question,
// opening and saving. No Qt: the window calls these with its owner handle, and the prompts go
// through the interaction seam of the context.

#include <cstdint>
#include <optional>
#include <string>

#include "app/app_context.h"

namespace vel {

// Why the last load of `file` failed, as one line for a message; empty when the loader gave no
// reason.
std::u16string LoadFailureReason(const CClassFile& file);

// "Vellmora - v1.6 (c472) (x86) - <file name>[ - *modified]", or the plain product title with no
// class loaded.
std::u16string MainWindowTitle(const AppContext& context);

// The filters of the open and save choosers: "Java .class files" and "All files".
FileDialogOptions ClassFileChooserOptions(bool save);

enum class SaveOutcome { kSaved, kCancelled, kFailed };

// The Save command: asks for a name, appends ".class" to a name without extension, writes the
// class and clears its modified flag. When the appended name exists, the chooser asked about
// another file, so the user is asked again. A cancelled chooser or question writes nothing; a
// failed write shows "Error during file saving." and leaves the class as it was (still modified).
// Nothing happens with no class loaded.
SaveOutcome SaveClassFileAs(AppContext& context, OwnerWindow owner);

// The save question before the class is replaced or the window closes. Only for a loaded and
// modified class: "File has been modified, do you want to save changes ?" with Yes, No and Cancel.
// Returns whether the caller may go on: no question, No, or Yes and the save succeeded. Cancel, a
// cancelled chooser and a failed save keep the window, the file and the edits as they were.
bool AskSaveChanges(AppContext& context, OwnerWindow owner);

// The open chooser: the path of an existing file, or none when cancelled.
std::optional<std::u16string> ChooseClassFileToOpen(AppContext& context, OwnerWindow owner);

enum class OpenOutcome { kLoaded, kFailed, kRefused };

// Opens `path` as the class of the context. A file above kMaxClassFileSize is refused with a
// message and the open class stays. Otherwise the old class is dropped and the file loaded: on
// success it goes to the top of the recent files; on failure "Error during file loading." is shown
// with the loader's reason on a second line, `path` leaves the recent files and no class is loaded.
OpenOutcome OpenClassFile(AppContext& context, OwnerWindow owner, const std::u16string& path);

}  // namespace vel
