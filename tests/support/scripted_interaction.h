#pragma once
// A UserInteraction whose answers a test scripts in advance and whose prompts it can inspect.

#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "base/user_interaction.h"

namespace vel::test {

class ScriptedInteraction final : public UserInteraction {
public:
    struct Prompt {
        enum Kind { kMessage, kOpenFile, kSaveFile, kTextReport } kind;
        std::u16string caption;
        std::u16string text;  // message or report text; empty for file choosers
        MessageIcon icon = MessageIcon::kInformation;
        MessageButtons buttons = MessageButtons::kOk;
        FileDialogOptions file_options;
    };

    // Answers, consumed in order. A prompt without a scripted answer fails the test and gets the
    // most cautious answer (Cancel/No/none).
    std::deque<MessageAnswer> message_answers;
    std::deque<std::optional<std::u16string>> file_answers;
    std::vector<Prompt> prompts;

    MessageAnswer ShowMessage(OwnerWindow, std::u16string_view caption, std::u16string_view text, MessageIcon icon,
                              MessageButtons buttons) override {
        prompts.push_back({Prompt::kMessage, std::u16string(caption), std::u16string(text), icon, buttons, {}});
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
    void ShowTextReport(OwnerWindow, std::u16string_view caption, std::u16string_view text) override {
        prompts.push_back({Prompt::kTextReport, std::u16string(caption), std::u16string(text), {}, {}, {}});
    }

private:
    std::optional<std::u16string> File(Prompt::Kind kind, const FileDialogOptions& options) {
        prompts.push_back({kind, options.caption, {}, {}, {}, options});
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
