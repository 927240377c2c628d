#pragma once
// A UserInteraction whose answers a test scripts in advance and whose prompts it can inspect.

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "base/user_interaction.h"

namespace vel::test {

class ScriptedInteraction final : public UserInteraction {
public:
    struct Prompt {
        enum Kind { kMessage, kOpenFile, kSaveFile, kFont, kTextReport, kDialog } kind;
        std::u16string caption;
        std::u16string text;  // message or report text; empty for file choosers
        MessageIcon icon = MessageIcon::kInformation;
        MessageButtons buttons = MessageButtons::kOk;
        FileDialogOptions file_options;
        FontSpec font;  // the font chooser's starting font
    };

    // Answers, consumed in order. A prompt without a scripted answer fails the test and gets the
    // most cautious answer (Cancel/No/none).
    std::deque<MessageAnswer> message_answers;
    std::deque<std::optional<std::u16string>> file_answers;
    // Answers of the font chooser: the chosen font, or none for Cancel.
    std::deque<std::optional<FontSpec>> font_answers;
    // Drivers of nested dialogs, consumed in order: each gets the dialog (a QDialog in the window
    // layer), works its controls as a person would, and returns the dialog's result code, usually
    // that of the button it pressed. A dialog without a driver fails the test and is not run (0).
    std::deque<std::function<int(ModalDialog)>> dialog_drivers;
    std::vector<Prompt> prompts;

    MessageAnswer ShowMessage(OwnerWindow, std::u16string_view caption, std::u16string_view text, MessageIcon icon,
                              MessageButtons buttons) override {
        prompts.push_back({Prompt::kMessage, std::u16string(caption), std::u16string(text), icon, buttons, {}, {}});
        if (buttons == MessageButtons::kOk) return MessageAnswer::kOk;
        if (message_answers.empty()) {
            ADD_FAILURE() << "unscripted question";
            return buttons == MessageButtons::kYesNo ? MessageAnswer::kNo : MessageAnswer::kCancel;
        }
        MessageAnswer answer = message_answers.front();
        message_answers.pop_front();
        return answer;
    }
    std::optional<std::u16string> ChooseOpenFile(OwnerWindow, const FileDialogOptions& options) override {
        return File(Prompt::kOpenFile, options);
    }
    std::optional<std::u16string> ChooseSaveFile(OwnerWindow, const FileDialogOptions& options) override {
        return File(Prompt::kSaveFile, options);
    }
    std::optional<FontSpec> ChooseFixedFont(OwnerWindow, const FontSpec& current) override {
        prompts.push_back({Prompt::kFont, {}, {}, {}, {}, {}, current});
        if (font_answers.empty()) {
            ADD_FAILURE() << "unscripted font chooser";
            return std::nullopt;
        }
        auto answer = font_answers.front();
        font_answers.pop_front();
        return answer;
    }
    void ShowTextReport(OwnerWindow, std::u16string_view caption, std::u16string_view text) override {
        prompts.push_back({Prompt::kTextReport, std::u16string(caption), std::u16string(text), {}, {}, {}, {}});
    }

    // The kinds and the texts of every prompt shown so far, in order.
    std::vector<Prompt::Kind> PromptKinds() const {
        std::vector<Prompt::Kind> kinds;
        for (const Prompt& prompt : prompts) kinds.push_back(prompt.kind);
        return kinds;
    }
    std::vector<std::u16string> PromptTexts() const {
        std::vector<std::u16string> texts;
        for (const Prompt& prompt : prompts) texts.push_back(prompt.text);
        return texts;
    }
    // The texts of the message boxes shown so far, in order.
    std::vector<std::u16string> MessageTexts() const {
        std::vector<std::u16string> texts;
        for (const Prompt& prompt : prompts) {
            if (prompt.kind == Prompt::kMessage) texts.push_back(prompt.text);
        }
        return texts;
    }

    int RunDialog(ModalDialog dialog) override {
        prompts.push_back({Prompt::kDialog, {}, {}, {}, {}, {}, {}});
        if (dialog_drivers.empty()) {
            ADD_FAILURE() << "unscripted dialog";
            return 0;
        }
        auto driver = std::move(dialog_drivers.front());
        dialog_drivers.pop_front();
        return driver(dialog);
    }

private:
    std::optional<std::u16string> File(Prompt::Kind kind, const FileDialogOptions& options) {
        prompts.push_back({kind, options.caption, {}, {}, {}, options, {}});
        if (file_answers.empty()) {
            ADD_FAILURE() << "unscripted file chooser";
            return std::nullopt;
        }
        auto answer = file_answers.front();
        file_answers.pop_front();
        return answer;
    }
};

}  // namespace vel::test
