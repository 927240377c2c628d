/*
 * Builds the main window's title and runs the dialogs around opening and saving the class held by
 * the context's document. Both save commands end in WriteClass, which asks its questions first,
 * then writes, then marks the document saved; SaveClassFile falls back to SaveClassFileAs when the
 * class has no file name, and AskSaveChanges calls SaveClassFile. OpenClassFile loads into a
 * separate object and hands it to the document on success. It does not ask about unsaved edits, so
 * AskSaveChanges has to run before it.
 */
#include "app/class_document.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include "app/product_info.h"
#include "app/save_check.h"
#include "base/file_io.h"
#include "base/paths.h"
#include "base/text_convert.h"
#include "model/load_error.h"

namespace vel {
namespace {

constexpr char16_t kErrorCaption[] = u"Error";
constexpr char16_t kSaveCaption[] = u"Vellmora - Save ?";
constexpr char16_t kWarningCaption[] = u"Warning";
constexpr char16_t kOpenPatterns[] = u"*.class *.jar *.zip *.war *.ear *.jmod";

void ShowError(AppContext& context, OwnerWindow owner, std::u16string_view text) {
    context.interaction->ShowMessage(owner, kErrorCaption, text, MessageIcon::kError, MessageButtons::kOk);
}

// An answer other than Yes counts as No.
bool AskYesNo(AppContext& context, OwnerWindow owner, std::u16string_view text) {
    return context.interaction->ShowMessage(owner, kSaveCaption, text, MessageIcon::kQuestion,
                                            MessageButtons::kYesNo) == MessageAnswer::kYes;
}

bool FileExists(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

// The chosen name made absolute, with ".class" appended when its file name has no extension.
std::optional<std::filesystem::path> SaveTarget(const std::filesystem::path& chosen, bool& extension_appended) {
    std::optional<std::filesystem::path> path = AbsolutePath(chosen);
    extension_appended = false;
    if (!path) return std::nullopt;
    // A leading dot alone is no extension: "Y" becomes "Y.class" and ".tmp" becomes ".tmp.class",
    // while "Y.bak" is kept.
    if (path->extension().empty()) {
        *path += ".class";
        extension_appended = true;
    }
    return path;
}

// The settings keep text: a path whose bytes are no UTF-8 would name another file when read back.
std::optional<std::u16string> RecentFileEntry(const std::filesystem::path& path) {
    std::u16string text = DisplayPath(path);
    // The path is kept only if the text made from it converts back to the same bytes; a failed
    // conversion is an empty optional and compares unequal too.
    if (Utf16ToUtf8(text) != path.native()) return std::nullopt;
    return text;
}

}  // namespace

std::u16string LoadFailureReason(const CClassFile& file) {
    const std::optional<LoadError>& error = file.LastLoadError();
    return error ? Utf8ToUtf16(LoadErrorReason(*error)) : std::u16string();
}

std::u16string SaveFailureMessage(const std::filesystem::path& path, const CClassFile& file) {
    return u"Error during file saving: " + DisplayPath(path) + u"\n" + Utf8ToUtf16(file.LastSaveError()) + u".";
}

std::u16string MainWindowTitle(const AppContext& context) {
    std::u16string title = std::u16string(kProductName) + u" - " + kVersionText;
    // An open workspace decides the title alone: its own modified state is shown, and the
    // document's class is not looked at.
    if (context.workspace) {
        // "app.jar \u2014 com/x/Y.class": the archive, then the class chosen in it.
        title += u" - " + DisplayPath(context.workspace->Path());
        if (std::optional<std::size_t> current = context.workspace->Current()) {
            title += u" \u2014 " + context.workspace->EntryName(*current);
        }
        if (context.workspace->Modified()) title += u" - *modified";
        return title;
    }
    if (!context.document.Class()) return title;
    title += u" - " + DisplayPath(context.document.Class()->FileName());
    if (context.document.Class()->Modified()) title += u" - *modified";
    return title;
}

FileDialogOptions ClassFileChooserOptions(bool save) {
    FileDialogOptions options;
    options.filters = {{u"Java .class files", u"*.class"}, {u"All files", u"*.*"}};
    // Open takes the archives too.
    if (!save) options.filters.insert(options.filters.begin(), {u"Java classes and archives", kOpenPatterns});
    options.must_exist = !save;
    options.confirm_overwrite = save;
    return options;
}

namespace {

bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code error;
    // Equal paths need no lookup; equivalent also matches links and other spellings of one file.
    // On an error it returns false, so a target that does not exist yet counts as another file.
    return a == b || std::filesystem::equivalent(a, b, error);
}

// Before the file the class came from is replaced: bytes that followed the class there would be
// lost, so the user says whether to go on without them.
bool MaySaveOver(AppContext& context, OwnerWindow owner, const std::filesystem::path& path) {
    const CClassFile& klass = *context.document.Class();
    // Saving to another path leaves the original bytes in place, so no question is needed there.
    if (klass.TrailingByteCount() == 0 || !SameFile(path, klass.FileName())) return true;
    return AskYesNo(context, owner,
                    Utf8ToUtf16(TrailingBytesNote(klass.TrailingByteCount())) + u"\n" + DisplayPath(path) +
                        u"\n\nSave the class without them ?");
}

SaveOutcome WriteClass(AppContext& context, OwnerWindow owner, const std::filesystem::path& path) {
    // Both checks run before the write; if the first refuses, the second is not asked, and a
    // refusal by either returns with the file untouched.
    if (!ConfirmSaveOfChangedCode(context, owner) || !MaySaveOver(context, owner, path)) return SaveOutcome::kCancelled;
    if (!context.document.Class()->Save(path)) {
        ShowError(context, owner, SaveFailureMessage(path, *context.document.Class()));
        return SaveOutcome::kFailed;
    }
    // Runs only after a successful write; marking earlier would let AskSaveChanges skip its
    // question for edits that never reached the disk.
    context.document.MarkSaved();
    return SaveOutcome::kSaved;
}

}  // namespace

FileDialogOptions SaveAsChooserOptions(const CClassFile& klass) {
    FileDialogOptions options = ClassFileChooserOptions(true);
    options.initial_name = DisplayPath(klass.FileName());
    return options;
}

SaveOutcome SaveClassFileAs(AppContext& context, OwnerWindow owner) {
    if (!context.document.Class()) return SaveOutcome::kCancelled;
    std::optional<std::u16string> chosen =
        context.interaction->ChooseSaveFile(owner, SaveAsChooserOptions(*context.document.Class()));
    if (!chosen) return SaveOutcome::kCancelled;
    bool extension_appended = false;
    std::optional<std::filesystem::path> path = SaveTarget(PathFromText(*chosen), extension_appended);
    // Picking "Y" where Y.class exists asks here, since the chooser only saw Y; picking "Y.class"
    // is left to the chooser's own overwrite question.
    if (path && extension_appended && FileExists(*path) &&
        !AskYesNo(context, owner, DisplayPath(*path) + u" already exists.\nDo you want to replace it ?")) {
        return SaveOutcome::kCancelled;
    }
    if (!path) {
        ShowError(context, owner, u"Error during file saving.");
        return SaveOutcome::kFailed;
    }
    return WriteClass(context, owner, *path);
}

SaveOutcome SaveClassFile(AppContext& context, OwnerWindow owner) {
    if (!context.document.Class()) return SaveOutcome::kCancelled;
    // A class with no file name goes through the chooser, so the in-place write below has a target
    // path.
    if (context.document.Class()->FileName().empty()) return SaveClassFileAs(context, owner);
    return WriteClass(context, owner, context.document.Class()->FileName());
}

bool AskSaveChanges(AppContext& context, OwnerWindow owner) {
    if (!context.document.Class() || !context.document.Class()->Modified()) return true;
    switch (context.interaction->ShowMessage(owner, kSaveCaption,
                                             u"File has been modified, do you want to save changes ?",
                                             MessageIcon::kQuestion, MessageButtons::kYesNoCancel)) {
        case MessageAnswer::kNo: return true;
        // A Yes followed by a cancelled Save As or a declined question in WriteClass also returns
        // false, so the caller stops and the edits are not dropped.
        case MessageAnswer::kYes: return SaveClassFile(context, owner) == SaveOutcome::kSaved;
        default: return false;
    }
}

void ShowTrailingBytesNote(AppContext& context, OwnerWindow owner) {
    if (!context.document.Class() || context.document.Class()->TrailingByteCount() == 0) return;
    context.interaction->ShowMessage(
        owner, kWarningCaption,
        DisplayPath(context.document.Class()->FileName()) + u"\n" +
            Utf8ToUtf16(TrailingBytesNote(context.document.Class()->TrailingByteCount())),
        MessageIcon::kWarning, MessageButtons::kOk);
}

std::optional<std::filesystem::path> ChooseClassFileToOpen(AppContext& context, OwnerWindow owner) {
    std::optional<std::u16string> chosen = context.interaction->ChooseOpenFile(owner, ClassFileChooserOptions(false));
    if (!chosen) return std::nullopt;
    return PathFromText(*chosen);
}

std::optional<std::filesystem::path> ChooseFolderToOpen(AppContext& context, OwnerWindow owner) {
    FileDialogOptions options;
    options.caption = u"Open Folder";
    options.folder = true;
    options.must_exist = true;
    std::optional<std::u16string> chosen = context.interaction->ChooseOpenFile(owner, options);
    if (!chosen) return std::nullopt;
    return PathFromText(*chosen);
}

void RememberRecentFile(AppSettings& settings, const std::filesystem::path& path) {
    if (std::optional<std::u16string> entry = RecentFileEntry(path)) settings.AddRecentFile(*entry);
}

OpenOutcome OpenClassFile(AppContext& context, OwnerWindow owner, const std::filesystem::path& path) {
    std::optional<std::filesystem::path> absolute = AbsolutePath(path);
    // The size stays empty when the path cannot be made absolute or the size cannot be read; the
    // limit is then skipped and the load step below decides the outcome.
    std::optional<std::uintmax_t> size = absolute ? FileSize(*absolute) : std::nullopt;
    // A file of exactly the limit still goes on to load. A refused file keeps its place in the
    // recent list, unlike one that fails to load.
    if (size && *size > kMaxClassFileSize) {
        ShowError(context, owner,
                  u"File is too large to be a .class file (more than 256 MiB), it was not opened:\n" +
                      DisplayPath(*absolute));
        return OpenOutcome::kRefused;
    }
    // The new file is loaded beside the open class, which it replaces only once it has loaded: a
    // file that fails leaves the open class and its edits as they were.
    auto class_file = std::make_unique<CClassFile>(context.logger.get());
    if (!absolute || !class_file->Load(*absolute)) {
        // The entry is built from the path as passed in; RemoveRecentFile matches text exactly and
        // does nothing when the path is not listed.
        if (std::optional<std::u16string> entry = RecentFileEntry(path)) context.settings.RemoveRecentFile(*entry);
        std::u16string reason = absolute ? LoadFailureReason(*class_file) : std::u16string();
        std::u16string text = u"Error during file loading: " + DisplayPath(absolute.value_or(path));
        ShowError(context, owner, reason.empty() ? text : text + u"\n" + reason);
        return OpenOutcome::kFailed;
    }
    // The next line gives class_file away, so its name has to be read first.
    RememberRecentFile(context.settings, class_file->FileName());
    context.document.Reset(std::move(class_file));
    // Reads the class from the document, so it has to follow Reset.
    ShowTrailingBytesNote(context, owner);
    return OpenOutcome::kLoaded;
}

}  // namespace vel
