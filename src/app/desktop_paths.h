#pragma once
// The per-user folders of the desktop (XDG base directories).

#include <filesystem>
#include <optional>

namespace vel {

// $HOME, or the home folder of the user's account when it is not set; none when neither is known.
std::optional<std::filesystem::path> HomeDirectory();

// $XDG_DATA_HOME, or ~/.local/share. A relative value is ignored, as the XDG rules ask.
std::optional<std::filesystem::path> XdgDataHome();

// $XDG_CONFIG_HOME, or ~/.config. A relative value is ignored.
std::optional<std::filesystem::path> XdgConfigHome();

}  // namespace vel
