#pragma once
// The desktop's "open" action: web pages and mail links in the user's browser and mail program,
// local files in the program the desktop associates with them. The window layer uses the Qt
// launcher; tests record what would have been opened.

#include <filesystem>
#include <string_view>

namespace vel {

class DesktopLauncher {
public:
    virtual ~DesktopLauncher() = default;
    // An address such as http://... or mailto:...; returns whether the desktop accepted it.
    virtual bool OpenAddress(std::u16string_view address) = 0;
    virtual bool OpenFile(const std::filesystem::path& file) = 0;
};

// Opens through QDesktopServices; needs a running QGuiApplication.
class QtDesktopLauncher final : public DesktopLauncher {
public:
    bool OpenAddress(std::u16string_view address) override;
    bool OpenFile(const std::filesystem::path& file) override;
};

}  // namespace vel
