#pragma once
// The interaction seam and the desktop launcher for code that runs on a worker thread: every call
// is carried out on the GUI thread (where widgets live) while the worker waits for its answer.
// Once abandoned (the window that started the worker goes away), calls no longer reach the GUI and
// get the cautious answer at once, so the window can wait for its worker without a deadlock.

#include <QObject>

#include <condition_variable>
#include <memory>
#include <mutex>

#include "app/worker_services.h"

namespace vel {

class GuiThreadServices final : public WorkerServices {
public:
    // `gui_object` lives on the GUI thread; calls are queued to it and dropped when it is deleted.
    GuiThreadServices(QObject& gui_object, UserInteraction& interaction, DesktopLauncher& launcher);

    // Answers every pending and later call with the cautious answer, without the GUI.
    void Abandon() override;

    MessageAnswer ShowMessage(OwnerWindow owner, std::u16string_view caption, std::u16string_view text,
                              MessageIcon icon, MessageButtons buttons) override;
    std::optional<std::u16string> ChooseOpenFile(OwnerWindow owner, const FileDialogOptions& options) override;
    std::optional<std::u16string> ChooseSaveFile(OwnerWindow owner, const FileDialogOptions& options) override;
    std::optional<FontSpec> ChooseFixedFont(OwnerWindow owner, const FontSpec& current) override;
    void ShowTextReport(OwnerWindow owner, std::u16string_view caption, std::u16string_view text) override;
    int RunDialog(ModalDialog dialog) override;
    bool OpenAddress(std::u16string_view address) override;
    bool OpenFile(const std::filesystem::path& file) override;

private:
    struct Shared {
        std::mutex mutex;
        std::condition_variable answered;
        bool abandoned = false;
    };

    // Runs `call` on the GUI thread and waits for its result; `fallback` once abandoned.
    template <typename Result, typename Call>
    Result OnGuiThread(Call call, Result fallback);

    QObject& gui_object_;
    UserInteraction& interaction_;
    DesktopLauncher& launcher_;
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

}  // namespace vel
