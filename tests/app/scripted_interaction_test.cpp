// The interaction the window and service tests script: a box or report nobody scripted, an answer
// that is not one of the box's buttons and a scripted answer nobody asked for each fail the test,
// so an unexpected error box cannot pass unnoticed.

#include "scripted_interaction.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>

namespace vel {
namespace {

using test::ScriptedInteraction;

MessageAnswer Box(ScriptedInteraction& ui, MessageButtons buttons) {
    return ui.ShowMessage(nullptr, u"Error", u"Something went wrong.", MessageIcon::kError, buttons);
}

struct Case {
    const char* what;
    std::function<void(ScriptedInteraction&)> script_and_show;
    const char* failure;  // a part of the failure's text
};

// Scripts and shows what the case says with an interaction of its own, which checks what is left
// when it goes.
void ScriptAndShow(const Case& c) {
    ScriptedInteraction ui;
    c.script_and_show(ui);
}

TEST(ScriptedInteraction, WhatWasNotScriptedOrNotAskedForFailsTheTest) {
    const Case cases[] = {
        {"an OK box nobody scripted", [](ScriptedInteraction& ui) { Box(ui, MessageButtons::kOk); },
         "unscripted message box: \"Error\": Something went wrong."},
        {"a question nobody scripted", [](ScriptedInteraction& ui) { Box(ui, MessageButtons::kYesNo); },
         "unscripted message box"},
        {"a report nobody expected", [](ScriptedInteraction& ui) { ui.ShowTextReport(nullptr, u"Python error", u"x"); },
         "unscripted text report: \"Python error\""},
        {"Yes for an OK box",
         [](ScriptedInteraction& ui) {
             ui.message_answers = {MessageAnswer::kYes};
             Box(ui, MessageButtons::kOk);
         },
         "is not a button of the message box"},
        {"Cancel for a Yes/No question",
         [](ScriptedInteraction& ui) {
             ui.message_answers = {MessageAnswer::kCancel};
             Box(ui, MessageButtons::kYesNo);
         },
         "is not a button of the message box"},
        {"an answer no box asked for", [](ScriptedInteraction& ui) { ui.message_answers = {MessageAnswer::kOk}; },
         "1 scripted message box answer(s) unused"},
        {"a report that never came", [](ScriptedInteraction& ui) { ui.text_reports_expected = 1; },
         "1 expected text report(s) not shown"},
        {"a file that was never asked for", [](ScriptedInteraction& ui) { ui.file_answers = {std::nullopt}; },
         "1 scripted file chooser answer(s) unused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NONFATAL_FAILURE(ScriptAndShow(c), c.failure);
    }
}

TEST(ScriptedInteraction, ScriptedBoxesAndReportsGetTheirAnswers) {
    ScriptedInteraction ui;
    ui.message_answers = {MessageAnswer::kOk, MessageAnswer::kNo, MessageAnswer::kCancel};
    ui.text_reports_expected = 1;
    EXPECT_EQ(Box(ui, MessageButtons::kOk), MessageAnswer::kOk);
    EXPECT_EQ(Box(ui, MessageButtons::kYesNo), MessageAnswer::kNo);
    EXPECT_EQ(Box(ui, MessageButtons::kYesNoCancel), MessageAnswer::kCancel);
    ui.ShowTextReport(nullptr, u"Python error", u"Traceback");
    EXPECT_EQ(ui.prompts.size(), 4u);
}

}  // namespace
}  // namespace vel
