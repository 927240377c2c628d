#include "app/help.h"

#include "app/product_info.h"

namespace vel {

void OpenHelp(DesktopLauncher& launcher, const std::filesystem::path& program_directory) {
    std::error_code error;
    for (auto candidate : {program_directory / "vellmora.chm", program_directory / "help" / "index.html"}) {
        if (std::filesystem::is_regular_file(candidate, error)) {
            launcher.OpenFile(candidate);
            return;
        }
    }
}

void OpenDonationPage(DesktopLauncher& launcher) { launcher.OpenAddress(kDonationPage); }

}  // namespace vel
