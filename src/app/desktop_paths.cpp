/*
 * Finds the per-user folders from environment variables, with the account database as the last
 * resort for the home folder. The XDG lookups go through HomeDirectory only when their own
 * variable gives no absolute path.
 */
#include "app/desktop_paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace vel {

namespace {

// An environment variable that holds an absolute path.
std::optional<std::filesystem::path> AbsoluteFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    // An empty value begins with its terminating zero, not a slash, so it counts as unset too.
    if (!value || value[0] != '/') return std::nullopt;
    return std::filesystem::path(value);
}

std::optional<std::filesystem::path> XdgDirectory(const char* variable, const char* below_home) {
    if (auto value = AbsoluteFromEnvironment(variable)) return value;
    auto home = HomeDirectory();
    if (!home) return std::nullopt;
    return *home / below_home;
}

}  // namespace

std::optional<std::filesystem::path> HomeDirectory() {
    if (auto home = AbsoluteFromEnvironment("HOME")) return home;
    const passwd* account = getpwuid(getuid());
    if (!account || !account->pw_dir || account->pw_dir[0] != '/') return std::nullopt;
    // The path takes its own copy, since a later getpwuid call may overwrite the record.
    return std::filesystem::path(account->pw_dir);
}

std::optional<std::filesystem::path> XdgDataHome() { return XdgDirectory("XDG_DATA_HOME", ".local/share"); }

std::optional<std::filesystem::path> XdgConfigHome() { return XdgDirectory("XDG_CONFIG_HOME", ".config"); }

}  // namespace vel
