/*
 * Carries out the program's requests for prompts with modal Qt dialogs and turns their results
 * back into the seam's own types. The prompts share one pattern: a FocusReturn records the focus,
 * the dialog runs its own event loop in exec(), and the focus goes back when the function returns.
 * The two file choosers differ only in the accept mode they pass to RunFileDialog. A cancelled
 * chooser gives nullopt, while a message box gives an answer however it is closed.
 */
#include "ui/common/qt_user_interaction.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

#include "ui/common/font.h"
#include "ui/common/qt_text.h"

namespace vel {
namespace {

QMessageBox::Icon ToQtIcon(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::kError: return QMessageBox::Critical;
        case MessageIcon::kInformation: return QMessageBox::Information;
        case MessageIcon::kQuestion: return QMessageBox::Question;
        case MessageIcon::kWarning: return QMessageBox::Warning;
    }
    // Reached only by a value outside the enumeration; with no default case above, a compiler can
    // warn when a new icon is not handled.
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons ToQtButtons(MessageButtons buttons) {
    switch (buttons) {
        case MessageButtons::kOk: return QMessageBox::Ok;
        case MessageButtons::kOkCancel:
        // Save anyway is an ordinary Ok button that ShowMessage relabels, so choosing it comes
        // back as kOk.
        case MessageButtons::kSaveAnywayCancel: return QMessageBox::Ok | QMessageBox::Cancel;
        case MessageButtons::kYesNo: return QMessageBox::Yes | QMessageBox::No;
        case MessageButtons::kYesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

// Closing a message box by its close box or Escape gives its escape button; a Yes/No question
// without one counts as No, the cautious answer.
MessageAnswer FromQtButton(int button, MessageButtons buttons) {
    switch (button) {
        case QMessageBox::Ok: return MessageAnswer::kOk;
        case QMessageBox::Yes: return MessageAnswer::kYes;
        case QMessageBox::No: return MessageAnswer::kNo;
        case QMessageBox::Cancel: return MessageAnswer::kCancel;
        // Whatever is not one of the four buttons lands here, NoButton included: kNo for a kYesNo
        // box, kCancel for the other kinds, even one with only Ok.
        default: return buttons == MessageButtons::kYesNo ? MessageAnswer::kNo : MessageAnswer::kCancel;
    }
}

// Gives the keyboard focus back to the window that had it, and to the control in it that had it,
// once a prompt has closed: a window manager may hand the activation to another window of the
// program (one that a modal dialog blocks), and the user would then type into nothing.
class FocusReturn {
public:
    // Must be constructed before the dialog runs, since it records the focus of this moment.
    // Without an owner it takes the active window, which may be null; the destructor then does
    // nothing.
    explicit FocusReturn(OwnerWindow owner)
        : window_(WidgetOf(owner) ? WidgetOf(owner)->window() : QApplication::activeWindow()),
          control_(QApplication::focusWidget()) {}
    FocusReturn(const FocusReturn&) = delete;
    FocusReturn& operator=(const FocusReturn&) = delete;

    ~FocusReturn() {
        // The window may have been closed or destroyed while the prompt ran its event loop.
        if (!window_ || !window_->isVisible()) return;
        window_->activateWindow();
        // The recorded control is the focus widget of the whole application, so it may belong to
        // another window than the owner's; it may also have been deleted, hidden or disabled
        // meanwhile. In these cases only the window is activated.
        if (control_ && control_->window() == window_ && control_->isVisible() && control_->isEnabled()) {
            control_->setFocus(Qt::ActiveWindowFocusReason);
        }
    }

private:
    // QPointer turns null when its widget is destroyed, which lets the destructor test for that
    // instead of using a dangling pointer.
    QPointer<QWidget> window_;
    QPointer<QWidget> control_;
};

std::optional<std::u16string> RunFileDialog(OwnerWindow owner, const FileDialogOptions& options,
                                            QFileDialog::AcceptMode mode) {
    // Declared before the dialog so that it is destroyed after it: the focus returns once the
    // dialog is gone.
    FocusReturn focus(owner);
    QFileDialog dialog(WidgetOf(owner), ToQString(options.caption));
    dialog.setAcceptMode(mode);
    // A folder chooser gets no name filter, and must_exist has no effect on it.
    if (options.folder) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
    } else {
        // must_exist counts only when opening; a save chooser has to accept names that do not
        // exist yet.
        dialog.setFileMode(mode == QFileDialog::AcceptOpen && options.must_exist ? QFileDialog::ExistingFile
                                                                                  : QFileDialog::AnyFile);
        dialog.setNameFilter(FileChooserFilter(options.filters));
    }
    // The option is a negative one, hence the inversion: confirm_overwrite true leaves Qt's
    // question on.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !options.confirm_overwrite);
    if (!options.default_extension.empty()) dialog.setDefaultSuffix(ToQString(options.default_extension));
    if (!options.initial_directory.empty()) dialog.setDirectory(ToQString(options.initial_directory));
    if (!options.initial_name.empty()) dialog.selectFile(ToQString(options.initial_name));
    // Cancelling and accepting with nothing selected look the same to the caller.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return ToU16(dialog.selectedFiles().constFirst());
}

}  // namespace

// Only a pattern that is exactly "*.*" is replaced: "All files" with "*.*" becomes "All files
// (*)", while other patterns pass unchanged. Entries are joined with ";;", Qt's separator between
// filters, and an empty list gives an empty string.
QString FileChooserFilter(const std::vector<FileFilter>& filters) {
    QStringList parts;
    for (const FileFilter& filter : filters) {
        // Qt's "all files" pattern is "*": "*.*" would hide files without a dot.
        QString pattern = filter.pattern == u"*.*" ? QStringLiteral("*") : ToQString(filter.pattern);
        parts << ToQString(filter.name) + QStringLiteral(" (") + pattern + QStringLiteral(")");
    }
    return parts.join(QStringLiteral(";;"));
}

MessageAnswer QtUserInteraction::ShowMessage(OwnerWindow owner, std::u16string_view caption,
                                             std::u16string_view text, MessageIcon icon, MessageButtons buttons) {
    FocusReturn focus(owner);
    QMessageBox box(ToQtIcon(icon), ToQString(caption), ToQString(text), ToQtButtons(buttons), WidgetOf(owner));
    // By default QMessageBox guesses the format, and a text that looks like HTML would be rendered
    // as such.
    box.setTextFormat(Qt::PlainText);
    if (buttons == MessageButtons::kSaveAnywayCancel) {
        // Only the label changes; the button keeps its Ok identity, on which FromQtButton relies.
        box.button(QMessageBox::Ok)->setText(QStringLiteral("Save anyway"));
        // The safe answer is the default: Enter alone never writes a class the check refused.
        box.setDefaultButton(QMessageBox::Cancel);
    }
    return FromQtButton(box.exec(), buttons);
}

std::optional<std::u16string> QtUserInteraction::ChooseOpenFile(OwnerWindow owner, const FileDialogOptions& options) {
    return RunFileDialog(owner, options, QFileDialog::AcceptOpen);
}

std::optional<std::u16string> QtUserInteraction::ChooseSaveFile(OwnerWindow owner, const FileDialogOptions& options) {
    return RunFileDialog(owner, options, QFileDialog::AcceptSave);
}

std::optional<FontSpec> QtUserInteraction::ChooseFixedFont(OwnerWindow owner, const FontSpec& current) {
    FocusReturn focus(owner);
    QFontDialog dialog(FontFromSpec(current), WidgetOf(owner));
    // A platform's own font dialog may offer proportional fonts whatever it is asked.
    dialog.setOptions(QFontDialog::MonospacedFonts | QFontDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // A QFont carries no charset, so the one from `current` is passed along with the chosen font.
    return SpecFromFont(dialog.selectedFont(), current.charset);
}

void QtUserInteraction::ShowTextReport(OwnerWindow owner, std::u16string_view caption, std::u16string_view text) {
    FocusReturn focus(owner);
    QDialog dialog(WidgetOf(owner));
    dialog.setWindowTitle(ToQString(caption));
    // The view, the button box and the layout are children of the dialog on the stack and are
    // deleted with it.
    auto* view = new QPlainTextEdit(ToQString(text), &dialog);
    view->setReadOnly(true);
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    // Close has the reject role, so the box emits rejected(); without this connection the button
    // would not close the dialog.
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(view);
    layout->addWidget(buttons);
    dialog.resize(600, 400);
    dialog.exec();
}

int QtUserInteraction::RunDialog(ModalDialog dialog) {
    // The dialog's parent counts as the owner; a dialog without one falls back to the active
    // window. The dialog itself stays the caller's and still exists, already hidden, when the
    // focus returns.
    FocusReturn focus(DialogOf(dialog).parentWidget());
    return DialogOf(dialog).exec();
}

}  // namespace vel
