/*
 * Tests two choices offered in the settings: the list of Python versions and the check box for the
 * shell verb. The Python list is built from the bridge libraries found in a program folder plus
 * the version in use, and a version is then mapped to its row. The check box is applied to a
 * desktop entry in a temporary folder and the result read back with a silent check.
 */
#include "app/settings_choices.h"

#include <gtest/gtest.h>

#include <fstream>

#include "app_test_support.h"
#include "java_build.h"
#include "scripted_interaction.h"

namespace vel {
namespace {

namespace fs = std::filesystem;

std::vector<int> Versions(const std::vector<PythonChoice>& choices) {
    std::vector<int> versions;
    for (const PythonChoice& choice : choices) versions.push_back(choice.version);
    return versions;
}

TEST(PythonChoices, NoneThenTheBridgesFoundOldestFirst) {
    test::TempDir program;
    const std::u16string folder = program.path().u16string() + u"/";
    EXPECT_EQ(Versions(PythonChoices(folder, 0)), std::vector<int>{0});
    // Empty files are enough, as the bridges are recognised by name. They are created out of
    // order, and 39 must come before 311: sorting the names as text would put it last.
    for (const char* bridge : {"libPyVEL312.so", "libPyVEL39.so", "libPyVEL311.so"}) {
        std::ofstream(program.path() / bridge) << "";
    }
    std::ofstream(program.path() / "libPyVEL27.so") << "";  // not a version the program knows
    // 311 is both in use and found, yet it is listed once.
    auto choices = PythonChoices(folder, 311);
    EXPECT_EQ(Versions(choices), (std::vector<int>{0, 39, 311, 312}));
    EXPECT_EQ(choices[0].label, u"None");
    EXPECT_EQ(choices[2].label, u"Python 3.11");
    // The version in use stays offered after its bridge went away.
    EXPECT_EQ(Versions(PythonChoices(folder, 313)), (std::vector<int>{0, 39, 311, 312, 313}));

    EXPECT_EQ(PythonChoiceRow(choices, 311), 2u);
    EXPECT_EQ(PythonChoiceRow(choices, 0), 0u);
    // A version that has no row falls back to row 0, None.
    EXPECT_EQ(PythonChoiceRow(choices, 314), 0u);
}

// The four cases of the check box against the verb found, with the desktop entry in a temporary
// folder: only this program's own verb is ever removed, and nothing is asked.
TEST(ApplyShellVerbChoice, RegistersOrRemovesOnlyThisProgramsVerbWithoutAsking) {
    enum class Found { kNone, kOurs, kOthers };
    const struct {
        Found found;
        bool checked;
        ShellVerbState after;
    } cases[] = {
        {Found::kNone, true, ShellVerbState::kThisProgram},
        {Found::kOurs, true, ShellVerbState::kThisProgram},
        {Found::kOthers, true, ShellVerbState::kOtherProgram},
        {Found::kNone, false, ShellVerbState::kNone},
        {Found::kOurs, false, ShellVerbState::kNone},
        {Found::kOthers, false, ShellVerbState::kOtherProgram},
    };
    for (const auto& c : cases) {
        test::TempDir temp;
        test::ScriptedInteraction ui;
        const fs::path entry = temp.path() / "applications" / "vellmora-edit.desktop";
        ShellVerb ours(ui, entry, "/opt/vellmora/vellmora");
        if (c.found == Found::kOurs) {
            ASSERT_TRUE(ours.Register(nullptr, true));
        }
        // Written to the same entry file but with another executable, which is what makes the verb
        // foreign to `ours`.
        if (c.found == Found::kOthers) {
            ASSERT_TRUE(ShellVerb(ui, entry, "/old/vellmora").Register(nullptr, true));
        }
        ApplyShellVerbChoice(ours, nullptr, c.checked);
        EXPECT_EQ(ours.Check(nullptr, false), c.after) << int(c.found) << c.checked;
        // No answers are scripted either, so a box would already fail the test when shown.
        EXPECT_TRUE(ui.prompts.empty()) << int(c.found) << c.checked;
    }
}

}  // namespace
}  // namespace vel
