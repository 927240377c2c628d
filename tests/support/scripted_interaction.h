#pragma once
// A UserInteraction whose answers a test scripts in advance and whose prompts it can inspect.
//
// Every prompt must be scripted; nothing is answered silently:
// - Every message box, a plain OK box included, takes the next entry of `message_answers`: a test
//   that expects an error or information box scripts `MessageAnswer::kOk` for it, in the order the
//   boxes come. An unscripted box, or an answer that is not one of the box's buttons, fails the test
//   (the box then gets its most cautious answer: OK, Cancel or No).
// - Every text report window takes one of `text_reports_expected`.
// - File choosers, the font chooser and nested dialogs take the next entry of their own queue.
// - Anything scripted that is still unused when the ScriptedInteraction is destroyed fails the
//   test too: a box the test expects that never came is a fault as well.

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "base/text_convert.h"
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
    // most cautious answer (OK/Cancel/No/none).
    std::deque<MessageAnswer> message_answers;
    // How many text report windows the test expects; each one shown takes one.
    int text_reports_expected = 0;
    std::deque<std::optional<std::u16string>> file_answers;
    // Answers of the font chooser: the chosen font, or none for Cancel.
    std::deque<std::optional<FontSpec>> font_answers;
    // Drivers of nested dialogs, consumed in order: each gets the dialog (a QDialog in the window
    // layer), works its controls as a person would, and returns the dialog's result code, usually
    // that of the button it pressed. A dialog without a driver fails the test and is not run (0).
    std::deque<std::function<int(ModalDialog)>> dialog_drivers;
    std::vector<Prompt> prompts;

    ScriptedInteraction() = default;
    ScriptedInteraction(const ScriptedInteraction&) = delete;
    ScriptedInteraction& operator=(const ScriptedInteraction&) = delete;
    // Reports what was scripted and never asked for, unless the test has failed already (an early
    // stop leaves answers unused for a reason already reported).
    ~ScriptedInteraction() override {
        if (::testing::Test::HasFailure()) return;
        if (!message_answers.empty()) ADD_FAILURE() << message_answers.size() << " scripted message box answer(s) unused";
        if (text_reports_expected != 0) ADD_FAILURE() << text_reports_expected << " expected text report(s) not shown";
        if (!file_answers.empty()) ADD_FAILURE() << file_answers.size() << " scripted file chooser answer(s) unused";
        if (!font_answers.empty()) ADD_FAILURE() << font_answers.size() << " scripted font chooser answer(s) unused";
        if (!dialog_drivers.empty()) ADD_FAILURE() << dialog_drivers.size() << " scripted dialog driver(s) unused";
    }

    MessageAnswer ShowMessage(OwnerWindow, std::u16string_view caption, std::u16string_view text, MessageIcon icon,
                              MessageButtons buttons) override {
        prompts.push_back({Prompt::kMessage, std::u16string(caption), std::u16string(text), icon, buttons, {}, {}});
        const MessageAnswer cautious = buttons == MessageButtons::kOk      ? MessageAnswer::kOk
                                       : buttons == MessageButtons::kYesNo ? MessageAnswer::kNo
                                                                           : MessageAnswer::kCancel;
        if (message_answers.empty()) {
            ADD_FAILURE() << "unscripted message box: \"" << ToUtf8(caption) << "\": " << ToUtf8(text);
            return cautious;
        }
        MessageAnswer answer = message_answers.front();
        message_answers.pop_front();
        if (!Offers(buttons, answer)) {
            ADD_FAILURE() << "scripted answer " << static_cast<int>(answer) << " is not a button of the message box \""
                          << ToUtf8(caption) << "\": " << ToUtf8(text);
            return cautious;
        }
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
        if (text_reports_expected == 0) {
            ADD_FAILURE() << "unscripted text report: \"" << ToUtf8(caption) << "\": " << ToUtf8(text);
            return;
        }
        --text_reports_expected;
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
    static bool Offers(MessageButtons buttons, MessageAnswer answer) {
        switch (buttons) {
            case MessageButtons::kOk: return answer == MessageAnswer::kOk;
            case MessageButtons::kOkCancel:
            case MessageButtons::kSaveAnywayCancel: return answer == MessageAnswer::kOk || answer == MessageAnswer::kCancel;
            case MessageButtons::kYesNo: return answer == MessageAnswer::kYes || answer == MessageAnswer::kNo;
            case MessageButtons::kYesNoCancel: return answer != MessageAnswer::kOk;
        }
        return false;
    }
    // For failure messages only: the text as UTF-8, whatever it holds.
    static std::string ToUtf8(std::u16string_view text) {
        return Utf16ToUtf8(text).value_or("(text with an unpaired surrogate)");
    }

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
