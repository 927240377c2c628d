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
#include "scripted_context.h"
#include "scripted_interaction.h"

namespace vel::test {

// Scripts the next nested dialog that `ui` runs: `work` gets it shown, as exec would show it, and
// the dialog's result afterwards is returned to whoever ran it.
template <typename Dialog>
void DriveDialog(ScriptedInteraction& ui, std::function<void(Dialog&)> work) {
    ui.dialog_drivers.push_back([work](ModalDialog handle) {
        auto& dialog = dynamic_cast<Dialog&>(*static_cast<QDialog*>(handle));
        dialog.show();
        work(dialog);
        const int result = dialog.result();
        dialog.hide();
        return result;
    });
}

class EditorTest : public testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    // Loads the class `name` of the editor samples into the context: "p/Outer" (Java 8, with
    // "p/Outer$1" and "p/Outer$1Local"), "demo/app/Modern" and "module-info" (Java 17).
    void Load(const std::string& name);
    // The class as Save would write it now.
    std::vector<std::uint8_t> Bytes();
    // The index of the first entry of `tag` whose row text (kind label on) contains `text`.
    std::uint16_t IndexOf(std::uint8_t tag, std::u16string_view text);
    // Scripts the next nested dialog (see DriveDialog).
    template <typename Dialog>
    void Drive(std::function<void(Dialog&)> work) {
        DriveDialog<Dialog>(ui_, std::move(work));
    }
    // The messages shown so far.
    std::vector<std::u16string> Messages() const;
    // Saves the class into the test's folder, loads it again and gives the reloaded class.
    std::unique_ptr<CClassFile> SaveAndReload();
    // The folder of the compiled sample classes (for running them on the JVM).
    static const std::filesystem::path& ClassesDir();
    static const std::filesystem::path& ModernClassesDir();

    TempDir temp_;
    ScriptedInteraction ui_;
    AppContext context_ = ScriptedContext(Utf8ToUtf16(temp_.path().string() + "/"), ui_);

private:
    struct Sample;
    static std::unique_ptr<Sample> sample_;
};

// Presses the dialog's button with `text` (for example "Save").
void Press(QDialog& dialog, const QString& text);
// Sends a key to the dialog, as the keyboard does when its focused control (a button, a list) passes
// the key on.
void Key(QDialog& dialog, Qt::Key key);

}  // namespace vel::test
