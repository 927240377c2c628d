#pragma once
// What the main window does with the class file of AppContext: its title, the save question,
// opening and saving. No Qt: the window calls these with its owner handle, and the prompts go
// through the interaction seam of the context.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "app/app_context.h"

namespace vel {

// Why the last load of `file` failed, as one line for a message; empty when the loader gave no
// reason.
std::u16string LoadFailureReason(const CClassFile& file);

// "Error during file saving: <path>" and, on a second line, why the last save of `file` failed
// (a read-only file, the system's reason, or what the class writer could not write).
std::u16string SaveFailureMessage(const std::filesystem::path& path, const CClassFile& file);

// "Vellmora - v1.6 (c472) (x64) - <file name>[ - *modified]" ("(x86)" on a 32-bit build), or the
// plain product title with no class loaded. With a workspace open: "... - <archive> —
// com/x/Y.class[ - *modified]", the chosen class after the archive, and modified while any class
// of the workspace is.
std::u16string MainWindowTitle(const AppContext& context);

// The filters of the open and save choosers: "Java .class files" and "All files"; the open chooser
// starts with "Java classes and archives".
FileDialogOptions ClassFileChooserOptions(bool save);

enum class SaveOutcome { kSaved, kCancelled, kFailed };

// The Save As chooser: the class file filters, starting at the class's own file (its folder, its
// name filled in).
FileDialogOptions SaveAsChooserOptions(const CClassFile& klass);

// The Save As command: asks for a name (starting at the class's file), appends ".class" to a name
// without extension, writes the class and clears its modified flag. When the appended name exists,
// the chooser asked about another file, so the user is asked again. A cancelled chooser or question
// writes nothing; a failed write shows SaveFailureMessage and leaves the class and the file as they
// were (still modified); a read-only file is refused so. Nothing happens with no class loaded.
SaveOutcome SaveClassFileAs(AppContext& context, OwnerWindow owner);

// The Save command: writes the class back to the file it came from, as Save As does after its
// chooser; a class without a file goes to Save As.
//
// Both ask before they replace the file the class came from while bytes followed the class there
// (TrailingByteCount): the question names the count and the file, and No writes nothing.
SaveOutcome SaveClassFile(AppContext& context, OwnerWindow owner);

// The save question before the class is replaced or the window closes. Only for a loaded and
// modified class: "File has been modified, do you want to save changes ?" with Yes, No and Cancel;
// Yes saves in place (SaveClassFile). Returns whether the caller may go on: no question, No, or
// Yes and the save succeeded. Cancel, a cancelled question and a failed save keep the window, the
// file and the edits as they were.
bool AskSaveChanges(AppContext& context, OwnerWindow owner);

// The open chooser: the path of an existing file, or none when cancelled.
std::optional<std::filesystem::path> ChooseClassFileToOpen(AppContext& context, OwnerWindow owner);
// The folder chooser of Open Folder: an existing folder of classes, or none when cancelled.
std::optional<std::filesystem::path> ChooseFolderToOpen(AppContext& context, OwnerWindow owner);

// Puts `path` at the top of the recent files, unless its bytes are no UTF-8: the settings hold
// text, and such a path read back from them would name another file.
void RememberRecentFile(AppSettings& settings, const std::filesystem::path& path);

// After a class was opened: when bytes followed the end of the class in its file, a warning naming
// the file and their count (TrailingBytesNote); nothing otherwise.
void ShowTrailingBytesNote(AppContext& context, OwnerWindow owner);

enum class OpenOutcome { kLoaded, kFailed, kRefused };

// Opens `path` as the class of the context. A file above kMaxClassFileSize is refused with a
// message. Otherwise the file is loaded, and only a class that loaded replaces the open one: it
// goes to the top of the recent files, and ShowTrailingBytesNote tells of bytes after its end. On
// failure "Error during file loading: <path>" is shown with the loader's reason on a second line, `path`
// leaves the recent files, and the open class stays with its edits.
// The path keeps its bytes, so a file whose name is no UTF-8 opens too; messages show it with
// DisplayPath.
OpenOutcome OpenClassFile(AppContext& context, OwnerWindow owner, const std::filesystem::path& path);

}  // namespace vel
