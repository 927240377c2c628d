#pragma once
// The seam between the core and the person in front of it: message boxes, file choosers, the font
// chooser and the text report window. The window layer implements it with real dialogs; tests script the answers.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/font_spec.h"

namespace vel {

// Opaque handle of the window that owns a prompt; null for none. The window layer decides what it
// points to.
using OwnerWindow = void*;
// Opaque handle of a modal dialog that the window layer has built and wants run; never null.
using ModalDialog = void*;

enum class MessageIcon { kError, kInformation, kQuestion, kWarning };
// kSaveAnywayCancel: "Save anyway" (answered kOk) and Cancel, for a save that a check advises
// against.
enum class MessageButtons { kOk, kOkCancel, kYesNo, kYesNoCancel, kSaveAnywayCancel };
enum class MessageAnswer { kOk, kCancel, kYes, kNo };

struct FileFilter {
    std::u16string name;     // for example u"Python .py files"
    std::u16string pattern;  // for example u"*.py"
};

struct FileDialogOptions {
    std::u16string caption;  // empty: the dialog's default
    std::vector<FileFilter> filters;
    std::u16string initial_name;
    std::u16string initial_directory;  // empty: the chooser's own choice
    std::u16string default_extension;  // without the dot; empty for none
    bool must_exist = false;           // open: the file must exist
    bool confirm_overwrite = false;    // save: ask before replacing a file
    bool folder = false;               // open: an existing folder is chosen, not a file
};

class UserInteraction {
public:
    virtual ~UserInteraction() = default;

    virtual MessageAnswer ShowMessage(OwnerWindow owner, std::u16string_view caption, std::u16string_view text,
                                      MessageIcon icon, MessageButtons buttons) = 0;
    // The chosen path, or none when the user cancels.
    virtual std::optional<std::u16string> ChooseOpenFile(OwnerWindow owner, const FileDialogOptions& options) = 0;
    virtual std::optional<std::u16string> ChooseSaveFile(OwnerWindow owner, const FileDialogOptions& options) = 0;
    // The fixed-pitch font chooser, opened on `current`. The chosen font with its character height
    // in pixels (negative `height`) and `current`'s charset, or none when the user cancels.
    virtual std::optional<FontSpec> ChooseFixedFont(OwnerWindow owner, const FontSpec& current) = 0;
    // Shows a read-only multi-line text (the list window in its text mode), modal.
    virtual void ShowTextReport(OwnerWindow owner, std::u16string_view caption, std::u16string_view text) = 0;
    // Runs a dialog modally and returns its result code (0 when it was rejected). Every nested
    // dialog goes through here, so a test drives it instead of blocking in its event loop.
    virtual int RunDialog(ModalDialog dialog) = 0;
};

}  // namespace vel
