#pragma once
// The editor dialogs' tests: small javac-built classes loaded into a context whose prompts and
// nested dialogs are scripted, and drivers that work a dialog's controls as a person would.

#include <gtest/gtest.h>

#include <QDialog>
#include <QPushButton>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "base/text_convert.h"
#include "java_build.h"
#include "scripted_interaction.h"

namespace vel::test {

class EditorTest : public testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    // Loads the class `name` ("p/Outer") of the editor sample into the context.
    void Load(const std::string& name);
    // The class as Save would write it now.
    std::vector<std::uint8_t> Bytes();
    // The index of the first entry of `tag` whose row text (kind label on) contains `text`.
    std::uint16_t IndexOf(std::uint8_t tag, std::u16string_view text);
    // Scripts the next nested dialog: `work` gets it shown, as exec would show it, and what the
    // dialog's result is afterwards is returned to whoever ran it.
    template <typename Dialog>
    void Drive(std::function<void(Dialog&)> work) {
        ui_.dialog_drivers.push_back([work](ModalDialog handle) {
            auto& dialog = dynamic_cast<Dialog&>(*static_cast<QDialog*>(handle));
            dialog.show();
            work(dialog);
            const int result = dialog.result();
            dialog.hide();
            return result;
        });
    }
    // The messages shown so far.
    std::vector<std::u16string> Messages() const;
    // Saves the class into the test's folder, loads it again and gives the reloaded class.
    std::unique_ptr<CClassFile> SaveAndReload();
    // The folder of the compiled sample classes (for running them on the JVM).
    static const std::filesystem::path& ClassesDir();

    TempDir temp_;
    ScriptedInteraction ui_;
    AppContext context_{.classFile = nullptr,
                        .settings = AppSettings(Utf8ToUtf16(temp_.path().string() + "/")),
                        .opcodeReference = {},
                        .logger = {},
                        .interaction = &ui_,
                        .launcher = nullptr,
                        .editedMemberName = std::nullopt,
                        .programDirectory = Utf8ToUtf16(temp_.path().string() + "/")};

private:
    struct Sample;
    static std::unique_ptr<Sample> sample_;
};

// Presses the dialog's button with `text` (for example "Save").
void Press(QDialog& dialog, const QString& text);
// Sends a key to the dialog, as the keyboard would to its focused control.
void Key(QDialog& dialog, Qt::Key key);

}  // namespace vel::test
