#pragma once
// The Help menu's help file and donation page.

#include <filesystem>
#include <optional>

#include "app/desktop_launcher.h"
#include "base/user_interaction.h"

namespace vel {

// The help file of the program folder `program_directory`: vellmora.chm when it is there, else the
// HTML manual help/index.html; none when neither exists.
std::optional<std::filesystem::path> HelpFile(const std::filesystem::path& program_directory);

// Help Topics (F1): opens HelpFile in the program the desktop has for it (a browser for the
// manual). When there is none, or the desktop cannot start one, a message box says so and names
// the file, instead of a line on a terminal nobody may see.
void OpenHelp(UserInteraction& ui, DesktopLauncher& launcher, OwnerWindow owner,
              const std::filesystem::path& program_directory);

// Opens the donation page in the user's browser. Failures of the desktop are ignored.
void OpenDonationPage(DesktopLauncher& launcher);

}  // namespace vel
