/*
 * Finds the program's own location, splits path lists, makes paths absolute and converts them
 * between the system's bytes and UTF-16. AbsolutePath joins a relative path to the current
 * directory and has NormalizePath tidy the result in place. NormalizePath works on the text alone
 * and never asks the file system, so symbolic links play no part in how ".." is resolved.
 */
#include "base/paths.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <system_error>
#include <vector>

#include "base/text_convert.h"

namespace vel {

std::optional<std::string> NativePath(const std::u16string& path) { return Utf16ToUtf8(path); }

// The parts are views into `list`, so its characters must outlive them. Empty entries are dropped:
// "a::b" gives "a" and "b".
std::vector<std::string_view> SplitPathList(std::string_view list) {
    std::vector<std::string_view> paths;
    while (!list.empty()) {
        const std::size_t end = std::min(list.find(':'), list.size());
        if (end != 0) paths.push_back(list.substr(0, end));
        // The last entry has no colon after it, so the step is limited to what is left.
        list.remove_prefix(std::min(end + 1, list.size()));
    }
    return paths;
}

std::optional<std::filesystem::path> ExecutablePath() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || !path.is_absolute()) return std::nullopt;
    return path;
}

std::optional<std::u16string> ProgramDirectory() {
    auto executable = ExecutablePath();
    if (!executable) return std::nullopt;
    std::string directory = executable->parent_path().string();
    if (!directory.ends_with('/')) directory += '/';  // the root ends with it already
    return Utf8ToUtf16(directory);
}

namespace {

std::optional<std::string> CurrentNativeDirectory() {
    std::vector<char> buffer(PATH_MAX);
    while (!getcwd(buffer.data(), buffer.size())) {
        // ERANGE means the buffer was too small, so it is doubled and tried again; any other
        // error, or a buffer already above 1 MiB, gives up.
        if (errno != ERANGE || buffer.size() > (1u << 20)) return std::nullopt;
        buffer.resize(buffer.size() * 2);
    }
    return std::string(buffer.data());
}

}  // namespace

std::optional<std::filesystem::path> AbsolutePath(const std::filesystem::path& path) {
    // An absolute path is returned as given, without being normalized.
    if (path.native().starts_with('/')) return path;
    auto current = CurrentNativeDirectory();
    if (!current) return std::nullopt;
    // The root already ends with the separator; another would make a leading "//", which is kept.
    std::string joined = *current;
    if (joined.empty() || joined.back() != '/') joined += '/';
    joined += path.native();
    NormalizePath(joined);
    return std::filesystem::path(std::move(joined));
}

std::u16string DisplayPath(const std::filesystem::path& path) { return Utf8ToUtf16(path.native()); }

std::filesystem::path PathFromText(std::u16string_view text) {
    // Text that cannot be converted gives an empty path.
    return std::filesystem::path(Utf16ToUtf8(text).value_or(std::string()));
}

namespace {

template <typename Text>
std::size_t RootLength(const Text& path) {
    if (path.size() >= 2 && path[0] == '/' && path[1] == '/') return 2;
    return !path.empty() && path[0] == '/' ? 1 : 0;
}

}  // namespace

// Edits `path` in place and gives false at a ".." with nothing before it to remove; edits made up
// to there stay. A "." or ".." counts only with a "/" after it, so "a/.." is left alone.
template <typename Text>
bool NormalizePath(Text& path) {
    std::vector<std::size_t> separators;  // positions of the separators walked past
    std::size_t component = 0;            // characters read since the last separator
    std::size_t i = 0;
    using Char = typename Text::value_type;
    // Reads as zero past the end, so the look-ahead needs no bounds checks.
    auto at = [&](std::size_t k) { return k < path.size() ? path[k] : Char(0); };
    while (i < path.size()) {
        if (path[i] == Char('/') && at(i + 1) == Char('/')) {
            if (i == 0) {
                // A leading pair is kept: step past the first of them only.
                i = 1;
            } else {
                path.erase(i, 1);
            }
            continue;
        }
        if (path[i] == Char('/')) {
            separators.push_back(i);
            component = 0;
            ++i;
            continue;
        }
        // `component` is 0 only at the start of a name, so the dot that ends "a." is not taken for
        // a "./".
        if (component == 0 && path[i] == Char('.') && at(i + 1) == Char('/')) {
            path.erase(i, 2);
            continue;
        }
        if (component == 0 && path[i] == Char('.') && at(i + 1) == Char('.') && at(i + 2) == Char('/')) {
            // The root ("/" or a leading "//") is not a component: "/../x" stays as it is rather
            // than turning into the relative "x".
            if (separators.empty() || separators.back() < RootLength(path)) return false;
            // Drops the separator before the "..", so that the one before the removed name is on
            // top. For "/a/../b", i is 3 and the separators 0 and 2 become just 0; the target is
            // 1, five characters go, and "/b" remains.
            separators.pop_back();
            std::size_t target = separators.empty() ? 0 : separators.back() + 1;
            path.erase(target, i + 3 - target);
            // Reading resumes where the text was cut, so a following "../" is handled the same
            // way.
            i = target;
            continue;
        }
        ++component;
        ++i;
    }
    return true;
}

// The template's body is in this .cpp, so other sources link to these two instantiations; a
// further text type needs its own line here.
template bool NormalizePath(std::string& path);
template bool NormalizePath(std::u16string& path);

}  // namespace vel
