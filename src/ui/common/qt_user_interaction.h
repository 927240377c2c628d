#pragma once
// The program's side of the interaction seam: message boxes, file choosers, the font chooser and
// the text report window as real Qt dialogs. Every text is shown as plain text, so file names with "<b>" or "&"
// appear exactly as they are. When a prompt or a nested dialog closes, the window that opened it
// (and the control in it that had the keyboard focus) gets the focus back.

#include <QDialog>
#include <QWidget>

#include "base/user_interaction.h"

namespace vel {

// The owner handle of `window` for the seam; the seam's handles are always QWidget pointers.
inline OwnerWindow OwnerOf(QWidget* window) { return window; }
inline QWidget* WidgetOf(OwnerWindow owner) { return static_cast<QWidget*>(owner); }

class QtUserInteraction final : public UserInteraction {
public:
    MessageAnswer ShowMessage(OwnerWindow owner, std::u16string_view caption, std::u16string_view text,
                              MessageIcon icon, MessageButtons buttons) override;
    std::optional<std::u16string> ChooseOpenFile(OwnerWindow owner, const FileDialogOptions& options) override;
    std::optional<std::u16string> ChooseSaveFile(OwnerWindow owner, const FileDialogOptions& options) override;
    std::optional<FontSpec> ChooseFixedFont(OwnerWindow owner, const FontSpec& current) override;
    void ShowTextReport(OwnerWindow owner, std::u16string_view caption, std::u16string_view text) override;
    int RunDialog(ModalDialog dialog) override;
};

// The seam's handle of `dialog`; RunDialog of the program's interaction calls its exec().
inline ModalDialog ModalOf(QDialog& dialog) { return &dialog; }
inline QDialog& DialogOf(ModalDialog dialog) { return *static_cast<QDialog*>(dialog); }

// The name filter of a file chooser: "Java .class files (*.class);;All files (*)".
QString FileChooserFilter(const std::vector<FileFilter>& filters);

}  // namespace vel
