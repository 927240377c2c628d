#pragma once
// The Help menu's help file and donation page.

#include <filesystem>

#include "app/desktop_launcher.h"

namespace vel {

// Opens the help file of the program folder `program_directory`: vellmora.chm when it is there,
// else the HTML manual help/index.html; nothing when neither exists. Failures of the desktop are
// ignored.
void OpenHelp(DesktopLauncher& launcher, const std::filesystem::path& program_directory);

// Opens the donation page in the user's browser. Failures of the desktop are ignored.
void OpenDonationPage(DesktopLauncher& launcher);

}  // namespace vel
