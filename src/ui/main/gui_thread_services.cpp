/*
 * Carries requests from a worker thread over to the GUI thread and blocks the worker until there
 * is a result. Each request copies its arguments into a lambda and passes it with a fallback to
 * OnGuiThread, which queues it to gui_object_ and waits on the condition variable in shared_.
 * Abandon sets the flag in that same state, which wakes the waiting workers with their fallbacks.
 */
#include "ui/main/gui_thread_services.h"

#include <QMetaObject>

#include <optional>
#include <string>

namespace vel {

GuiThreadServices::GuiThreadServices(QObject& gui_object, UserInteraction& interaction, DesktopLauncher& launcher)
    : gui_object_(gui_object), interaction_(interaction), launcher_(launcher) {}

// The flag is never cleared, so abandoning is final. Several workers may wait on the one condition
// variable, each for its own answer, hence notify_all.
void GuiThreadServices::Abandon() {
    std::lock_guard lock(shared_->mutex);
    shared_->abandoned = true;
    shared_->answered.notify_all();
}

// Must not be called on the GUI thread: it would block the event loop that has to deliver the
// queued call.
template <typename Result, typename Call>
Result GuiThreadServices::OnGuiThread(Call call, Result fallback) {
    // The answer lives beside the shared flag, so a call that runs after the worker gave up writes
    // into memory that still exists.
    auto answer = std::make_shared<std::optional<Result>>();
    auto shared = shared_;
    {
        std::lock_guard lock(shared->mutex);
        if (shared->abandoned) return fallback;
    }
    QMetaObject::invokeMethod(
        &gui_object_,
        [shared, answer, call] {
            {
                // The lock ends before call(), since a modal dialog runs an event loop in there
                // and an Abandon made from that loop needs the same mutex.
                std::lock_guard lock(shared->mutex);
                if (shared->abandoned) return;
            }
            Result result = call();
            std::lock_guard lock(shared->mutex);
            *answer = std::move(result);
            shared->answered.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(shared->mutex);
    shared->answered.wait(lock, [&] { return answer->has_value() || shared->abandoned; });
    // An answer that has arrived counts even if Abandon came too.
    return answer->has_value() ? std::move(**answer) : fallback;
}

MessageAnswer GuiThreadServices::ShowMessage(OwnerWindow owner, std::u16string_view caption,
                                             std::u16string_view text, MessageIcon icon, MessageButtons buttons) {
    const MessageAnswer cautious = buttons == MessageButtons::kOk     ? MessageAnswer::kOk
                                   : buttons == MessageButtons::kYesNo ? MessageAnswer::kNo
                                                                       : MessageAnswer::kCancel;
    // The texts are copied because the worker may return on Abandon while the call still runs, and
    // the caller's views could then dangle.
    return OnGuiThread(
        [this, owner, caption = std::u16string(caption), text = std::u16string(text), icon, buttons] {
            return interaction_.ShowMessage(owner, caption, text, icon, buttons);
        },
        cautious);
}

std::optional<std::u16string> GuiThreadServices::ChooseOpenFile(OwnerWindow owner, const FileDialogOptions& options) {
    return OnGuiThread([this, owner, options] { return interaction_.ChooseOpenFile(owner, options); },
                       std::optional<std::u16string>());
}

std::optional<std::u16string> GuiThreadServices::ChooseSaveFile(OwnerWindow owner, const FileDialogOptions& options) {
    return OnGuiThread([this, owner, options] { return interaction_.ChooseSaveFile(owner, options); },
                       std::optional<std::u16string>());
}

std::optional<FontSpec> GuiThreadServices::ChooseFixedFont(OwnerWindow owner, const FontSpec& current) {
    return OnGuiThread([this, owner, current] { return interaction_.ChooseFixedFont(owner, current); },
                       std::optional<FontSpec>());
}

void GuiThreadServices::ShowTextReport(OwnerWindow owner, std::u16string_view caption, std::u16string_view text) {
    // The true is only a placeholder: OnGuiThread needs a result to store before it can wake the
    // worker.
    OnGuiThread(
        [this, owner, caption = std::u16string(caption), text = std::u16string(text)] {
            interaction_.ShowTextReport(owner, caption, text);
            return true;
        },
        false);
}

int GuiThreadServices::RunDialog(ModalDialog dialog) {
    return OnGuiThread([this, dialog] { return interaction_.RunDialog(dialog); }, 0);
}

bool GuiThreadServices::OpenAddress(std::u16string_view address) {
    return OnGuiThread([this, address = std::u16string(address)] { return launcher_.OpenAddress(address); }, false);
}

bool GuiThreadServices::OpenFile(const std::filesystem::path& file) {
    return OnGuiThread([this, file] { return launcher_.OpenFile(file); }, false);
}

}  // namespace vel
