/*
 * Checks font chooser calls made on a worker thread, both while the GUI thread's event loop runs
 * and after Abandon. GuiThreadServices stands between the worker and a ScriptedInteraction, whose
 * prompts show afterwards which questions got through.
 */
#include "ui/main/gui_thread_services.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QObject>

#include <optional>
#include <thread>

#include "scripted_interaction.h"

namespace vel {
namespace {

class NoLauncher final : public DesktopLauncher {
public:
    bool OpenAddress(std::u16string_view) override { return false; }
    bool OpenFile(const std::filesystem::path&) override { return false; }
};

// Runs `call` on a worker thread while the GUI thread's event loop carries out its seam calls.
template <typename Call>
void OnWorker(Call call) {
    QEventLoop loop;
    std::thread worker([&] {
        call();
        // The quit is queued to the loop's thread, so it is not lost when the call ends before
        // exec starts: the event waits until the loop runs.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
}

TEST(GuiThreadServices, FontChooserRunsOnTheGuiThread) {
    QObject gui_object;
    test::ScriptedInteraction ui;
    NoLauncher launcher;
    GuiThreadServices services(gui_object, ui, launcher);
    const FontSpec current{u"Monospace", -13, 400, 0, false};
    const FontSpec chosen{u"DejaVu Sans Mono", -17, 700, 0, true};
    ui.font_answers = {chosen, std::nullopt};

    std::optional<FontSpec> first, second;
    OnWorker([&] {
        first = services.ChooseFixedFont(nullptr, current);
        second = services.ChooseFixedFont(nullptr, current);
    });
    EXPECT_EQ(first, chosen);
    EXPECT_EQ(second, std::nullopt);
    ASSERT_EQ(ui.prompts.size(), 2u);
    EXPECT_EQ(ui.prompts[0].kind, test::ScriptedInteraction::Prompt::kFont);
    EXPECT_EQ(ui.prompts[0].font, current);
}

TEST(GuiThreadServices, AbandonedFontChooserGivesNoneWithoutTheGui) {
    QObject gui_object;
    test::ScriptedInteraction ui;
    NoLauncher launcher;
    GuiThreadServices services(gui_object, ui, launcher);
    services.Abandon();
    // Holds a value at first, so the empty answer expected below has to come from the call.
    std::optional<FontSpec> answer = FontSpec{};
    std::thread worker([&] { answer = services.ChooseFixedFont(nullptr, FontSpec{}); });
    // No event loop runs while join blocks this thread, so a call that waited for the GUI would
    // hang here.
    worker.join();
    EXPECT_EQ(answer, std::nullopt);
    EXPECT_TRUE(ui.prompts.empty());
}

}  // namespace
}  // namespace vel
