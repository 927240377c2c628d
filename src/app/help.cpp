/*
 * Finds the help file below the program folder and opens it through the launcher, turning a
 * failure into a message box. The donation page goes through the same launcher.
 */
#include "app/help.h"

#include "app/product_info.h"
#include "base/text_convert.h"

namespace vel {

std::optional<std::filesystem::path> HelpFile(const std::filesystem::path& program_directory) {
    std::error_code error;
    for (auto candidate : {program_directory / "vellmora.chm", program_directory / "help" / "index.html"}) {
        // With an error code, a candidate that cannot be examined counts as absent instead of
        // throwing, and the next one is tried.
        if (std::filesystem::is_regular_file(candidate, error)) return candidate;
    }
    return std::nullopt;
}

void OpenHelp(UserInteraction& ui, DesktopLauncher& launcher, OwnerWindow owner,
              const std::filesystem::path& program_directory) {
    std::optional<std::filesystem::path> file = HelpFile(program_directory);
    if (file && launcher.OpenFile(*file)) return;
    // `file` is set here only when the launcher refused it, which tells the two failures apart.
    std::u16string text = file ? u"No web browser could be started to show the help:\n" + Utf8ToUtf16(file->native())
                               : u"The help was not found: it belongs in " +
                                     Utf8ToUtf16((program_directory / "help" / "index.html").native());
    ui.ShowMessage(owner, u"Help", text, MessageIcon::kError, MessageButtons::kOk);
}

void OpenDonationPage(DesktopLauncher& launcher) { launcher.OpenAddress(kDonationPage); }

}  // namespace vel
