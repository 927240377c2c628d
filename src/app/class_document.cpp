#include "app/class_document.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include "app/product_info.h"
#include "base/file_io.h"
#include "base/paths.h"
#include "base/text_convert.h"
#include "model/load_error.h"

namespace vel {
namespace {

constexpr char16_t kErrorCaption[] = u"Error";
constexpr char16_t kSaveCaption[] = u"Vellmora - Save ?";

void ShowError(AppContext& context, OwnerWindow owner, std::u16string_view text) {
    context.interaction->ShowMessage(owner, kErrorCaption, text, MessageIcon::kError, MessageButtons::kOk);
}

bool AskYesNo(AppContext& context, OwnerWindow owner, std::u16string_view text) {
    return context.interaction->ShowMessage(owner, kSaveCaption, text, MessageIcon::kQuestion,
                                            MessageButtons::kYesNo) == MessageAnswer::kYes;
}

bool FileExists(const std::u16string& path) {
    std::optional<std::string> native = NativePath(path);
    std::error_code error;
    return native && std::filesystem::exists(*native, error);
}

// The chosen name made absolute, with ".class" appended when its file name has no extension.
std::optional<std::u16string> SaveTarget(const std::u16string& chosen, bool& extension_appended) {
    std::optional<std::u16string> path = AbsolutePath(chosen);
    extension_appended = false;
    if (!path) return std::nullopt;
    if (std::filesystem::path(*path).extension().empty()) {
        *path += u".class";
        extension_appended = true;
    }
    return path;
}

}  // namespace

std::u16string LoadFailureReason(const CClassFile& file) {
    const std::optional<LoadError>& error = file.LastLoadError();
    return error ? Utf8ToUtf16(LoadErrorReason(*error)) : std::u16string();
}

std::u16string MainWindowTitle(const AppContext& context) {
    std::u16string title = std::u16string(kProductName) + u" - " + kVersionText;
    if (!context.classFile) return title;
    title += u" - " + context.classFile->FileName();
    if (context.classFile->Modified()) title += u" - *modified";
    return title;
}

FileDialogOptions ClassFileChooserOptions(bool save) {
    FileDialogOptions options;
    options.filters = {{u"Java .class files", u"*.class"}, {u"All files", u"*.*"}};
    options.must_exist = !save;
    options.confirm_overwrite = save;
    return options;
}

SaveOutcome SaveClassFileAs(AppContext& context, OwnerWindow owner) {
    if (!context.classFile) return SaveOutcome::kCancelled;
    std::optional<std::u16string> chosen = context.interaction->ChooseSaveFile(owner, ClassFileChooserOptions(true));
    if (!chosen) return SaveOutcome::kCancelled;
    bool extension_appended = false;
    std::optional<std::u16string> path = SaveTarget(*chosen, extension_appended);
    if (path && extension_appended && FileExists(*path) &&
        !AskYesNo(context, owner, *path + u" already exists.\nDo you want to replace it ?")) {
        return SaveOutcome::kCancelled;
    }
    if (!path || !context.classFile->Save(*path)) {
        ShowError(context, owner, u"Error during file saving.");
        return SaveOutcome::kFailed;
    }
    return SaveOutcome::kSaved;
}

bool AskSaveChanges(AppContext& context, OwnerWindow owner) {
    if (!context.classFile || !context.classFile->Modified()) return true;
    switch (context.interaction->ShowMessage(owner, kSaveCaption,
                                             u"File has been modified, do you want to save changes ?",
                                             MessageIcon::kQuestion, MessageButtons::kYesNoCancel)) {
        case MessageAnswer::kNo: return true;
        case MessageAnswer::kYes: return SaveClassFileAs(context, owner) == SaveOutcome::kSaved;
        default: return false;
    }
}

std::optional<std::u16string> ChooseClassFileToOpen(AppContext& context, OwnerWindow owner) {
    return context.interaction->ChooseOpenFile(owner, ClassFileChooserOptions(false));
}

OpenOutcome OpenClassFile(AppContext& context, OwnerWindow owner, const std::u16string& path) {
    std::optional<std::u16string> absolute = AbsolutePath(path);
    std::optional<std::uintmax_t> size = absolute ? FileSize(*absolute) : std::nullopt;
    if (size && *size > kMaxClassFileSize) {
        ShowError(context, owner,
                  u"File is too large to be a .class file (more than 256 MiB), it was not opened:\n" + *absolute);
        return OpenOutcome::kRefused;
    }
    context.classFile.reset();
    auto class_file = std::make_unique<CClassFile>(context.logger.get());
    if (!absolute || !class_file->Load(*absolute)) {
        context.settings.RemoveRecentFile(path);
        std::u16string reason = absolute ? LoadFailureReason(*class_file) : std::u16string();
        ShowError(context, owner, reason.empty() ? u"Error during file loading." : u"Error during file loading.\n" + reason);
        return OpenOutcome::kFailed;
    }
    context.settings.AddRecentFile(class_file->FileName());
    context.classFile = std::move(class_file);
    return OpenOutcome::kLoaded;
}

}  // namespace vel
