#pragma once
// The AppContext of a window or service test: a program folder of its own, a logger that drops
// the model's messages and prompts answered by a ScriptedInteraction.

#include <memory>
#include <optional>
#include <string>

#include "app/app_context.h"
#include "scripted_interaction.h"

namespace vel::test {

// `program_directory` ends with "/"; the settings live there too. No class is open.
inline AppContext ScriptedContext(const std::u16string& program_directory, ScriptedInteraction& ui,
                                  DesktopLauncher* launcher = nullptr) {
    return AppContext{
                      .document = Document(),
                      .settings = AppSettings(program_directory),
                      .opcodeReference = {},
                      .logger = std::make_unique<CLogDummy>(),
                      .interaction = &ui,
                      .launcher = launcher,
                      .editedMemberName = std::nullopt,
                      .programDirectory = program_directory};
}

}  // namespace vel::test
